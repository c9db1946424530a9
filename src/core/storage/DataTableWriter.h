#pragma once

#include "core/storage/DataRecord.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <functional>

class CommitMark;
class DbConnection;
struct sqlite3_stmt;

// Receives the fields of one row for the statement at hand.
class ColumnSink
{
public:
    virtual ~ColumnSink() = default;
    virtual void StartRow(int idfac, const QDateTime& time) = 0;
    virtual void Value(int column, double v) = 0;
    virtual void Value(int column, int v) = 0;
    // The row's values from column 0 on, in one call.
    virtual void Values(const double* v, int count)
    {
        for (int i = 0; i < count; ++i)
            Value(i, v[i]);
    }
};

// Stores records in the data tables of a data database (or of the web copy) on
// either engine. A call stores its whole batch in one transaction: all rows or,
// after a failure, none. Statements are prepared once per writer, so a writer
// belongs to one open connection and must not outlive it.
class DataTableWriter
{
public:
    enum class Table { Current, History };

    explicit DataTableWriter(DbConnection& conn);
    ~DataTableWriter();
    DataTableWriter(const DataTableWriter&) = delete;
    DataTableWriter& operator=(const DataTableWriter&) = delete;

    bool Insert(Table table, const QList<DataRecord>& rows);
    bool InsertStatus(const QList<StatusRecord>& rows);
    // A history batch: its dHistory rows and its dHzdzfz rows (which may be
    // none), in one transaction.
    bool InsertHistory(const QList<DataRecord>& rows, const QList<StatusRecord>& status);

    // The database's text of the last failure.
    QString LastError() const;
    // Whether the last failed call failed on a statement that stored rows (one
    // of them may have been refused for itself), not on the database before
    // or after them (opening, locking, the commit mark, the commit).
    bool FailedOnRows() const { return m_failedOnRows; }

    // Each transaction also writes the mark armed in it (null: none).
    void SetCommitMark(CommitMark* mark) { m_mark = mark; }
    // Whether the last failed call's commit went out and its answer was lost:
    // its rows may be stored (the mark tells).
    bool CommitUnknown() const { return m_commitUnknown; }

    static QString TableName(Table table);

private:
    using Fill = std::function<void(qsizetype, ColumnSink&)>;
    // The rows of one table that a transaction stores.
    struct Part
    {
        QSqlQuery* query;   // the table's server statement, kept prepared
        QString table;
        int columns;
        qsizetype count;
        Fill fill;
    };
    static Part ValuePart(QSqlQuery& query, const QString& table, const QList<DataRecord>& rows);
    Part StatusPart(const QList<StatusRecord>& rows);
    void ForgetStatements();
    bool Store(const QList<Part>& parts);
    bool StoreOnServer(const QList<Part>& parts, bool* commitSent);
    bool StoreInFile(const QList<Part>& parts);
    // A table's statements on the file, and whether it hands out row ids.
    struct FileStatements
    {
        bool withIdm = false;
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* insertMany = nullptr;
        sqlite3_stmt* lastIdm = nullptr;
    };
    bool PrepareInFile(const Part& part, FileStatements& out);
    // Whether the file's table has an idm column (asked once per connection);
    // false when the file cannot be asked.
    bool KnowsIdm(const QString& table, bool& withIdm);

    DbConnection& m_conn;
    QSqlQuery m_insert[2];
    QSqlQuery m_status;
    quint64 m_generation = 0;
    // Whether each table of the file has the idm column, per session.
    QHash<QString, bool> m_hasIdm;
    quint64 m_idmGeneration = 0;
    CommitMark* m_mark = nullptr;
    bool m_commitUnknown = false;
    bool m_failedOnRows = false;
};
