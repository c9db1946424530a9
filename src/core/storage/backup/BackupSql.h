#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class DbConnection;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite steps that backup and restore share: statements on raw handles,
// read-only attachments, transactions that roll back unless committed, and
// the files themselves.
namespace BackupSql {

// Sets error (when given) and gives false.
bool Fail(QString* error, const QString& text);
QString SqliteError(sqlite3* db);

struct StmtDeleter
{
    void operator()(sqlite3_stmt* s) const;
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt Prepare(sqlite3* db, const QString& sql);
bool Exec(sqlite3* db, const QString& sql, QString* error);

// Attaches a file under the schema name, read-only (a URI, so that the file is
// opened as such); refused when SQLite did not open it read-only.
bool AttachReadOnly(sqlite3* db, const QString& path, const QString& schema, QString* error);

// Detaches when it goes (after the transaction that used the schema ended).
class Attachment
{
public:
    Attachment(sqlite3* db, QString schema) : m_db(db), m_schema(std::move(schema)) {}
    ~Attachment()
    {
        if (m_attached)
            Exec(m_db, QStringLiteral("DETACH ") + m_schema, nullptr);
    }
    bool Attach(const QString& path, QString* error)
    {
        m_attached = AttachReadOnly(m_db, path, m_schema, error);
        return m_attached;
    }

private:
    sqlite3* m_db;
    QString m_schema;
    bool m_attached = false;
};

// A transaction on a raw handle that rolls back unless committed.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(sqlite3* db) : m_db(db) {}
    ~SqliteTransaction() { Rollback(); }
    bool Begin(QString* error)
    {
        m_open = Exec(m_db, QStringLiteral("BEGIN IMMEDIATE"), error);
        return m_open;
    }
    bool Commit(QString* error)
    {
        if (!Exec(m_db, QStringLiteral("COMMIT"), error))
            return false;
        m_open = false;
        return true;
    }
    void Rollback()
    {
        if (m_open)
            Exec(m_db, QStringLiteral("ROLLBACK"), nullptr);
        m_open = false;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

// The connection's raw handle; null with error for a connection that is not a SQLite file.
sqlite3* HandleOf(DbConnection& conn, QString* error);

// The column names of a table of a schema, in their order.
QStringList ColumnOrder(sqlite3* db, const QString& schema, const char* table);
bool HasTable(sqlite3* db, const QString& schema, const char* table);
// The lower-case column names of a table of the main schema.
QSet<QString> ColumnNames(sqlite3* db, const QString& table, QString* error);

struct SqliteFile
{
    sqlite3* db = nullptr;
    ~SqliteFile();
};

bool FlushToDisk(const QString& path);
// The file and its journals.
void RemoveFileSet(const QString& path);

} // namespace BackupSql
