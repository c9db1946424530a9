#pragma once

#include "core/storage/DbConnectionSettings.h"
#include "core/storage/DbSchema.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>

class QDateTime;
class QSqlQuery;

// One open database connection of one thread. Every connection gets its own name
// (its role, the thread and a running number), so threads never share one, and the
// name is removed again when the object goes. Values always travel as bound
// parameters; table and column names come only from the program's own texts.
class DbConnection
{
public:
    enum OpenMode {
        CreateIfMissing,   // a missing SQLite file is created
        MustExist          // a missing SQLite file is an error and stays missing
    };

    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens (after closing what was open) and makes sure the tables of the kind
    // exist. SQLite files run in WAL mode with a busy time-out; servers get a
    // connect time-out and the session time zone UTC (see TimeValue).
    bool Open(const DbConnectionSettings& settings, QStringView role, DbKind kind,
              OpenMode mode = CreateIfMissing);
    void Close();

    bool IsOpen() const { return m_db.isOpen(); }
    DbEngine Engine() const { return m_engine; }
    QSqlDatabase& Db() { return m_db; }
    const QString& Name() const { return m_name; }

    // The database's own text of the last failure.
    const QString& LastError() const { return m_lastError; }
    void SetLastError(const QString& text) { m_lastError = text; }

    // One statement, values bound in order; rowsAffected (when given) receives the count.
    bool Exec(const QString& sql, const QVariantList& values = {}, int* rowsAffected = nullptr);
    // Prepares a statement on this connection; false (with LastError) on failure.
    bool Prepare(QSqlQuery& query, const QString& sql);
    // Runs a prepared statement; false (with LastError) on failure.
    bool Run(QSqlQuery& query);

    bool Begin();
    bool Commit();
    void Rollback();
    // Runs the statements in one transaction: all of them or, after a failure (with
    // LastError), none.
    bool ExecInTransaction(const QList<QPair<QString, QVariantList>>& statements);

    // A record time as the value to bind: the text "yyyy-MM-dd HH:mm:ss" on SQLite, a
    // timestamp on PostgreSQL. Only the date and clock fields count (the time zone of
    // the QDateTime is ignored): record times are the stations' wall-clock times.
    QVariant TimeValue(const QDateTime& wallClock) const;

    // Time-outs of every later Open (defaults 10 s and 10,000 ms); tests shorten them.
    static void SetTimeouts(int connectSeconds, int busyMilliseconds);
    static int ConnectTimeoutSeconds();
    static int BusyTimeoutMilliseconds();

    // The text of a failed statement or connection: the database's message when it
    // gave one, else the driver's.
    static QString ErrorText(const class QSqlError& error);

private:
    bool OpenSqlite(const DbConnectionSettings& settings, OpenMode mode);
    bool OpenPostgres(const DbConnectionSettings& settings);
    bool Fail(const QString& text);
    bool RequireOpen();

    QSqlDatabase m_db;
    QString m_name;
    QString m_lastError;
    DbEngine m_engine = DbEngine::Sqlite;
};

// A stored record time back as "yyyy-MM-dd HH:mm:ss", whichever engine returned it.
QString DbTimeText(const QVariant& stored);
