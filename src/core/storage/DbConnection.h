#pragma once

#include "core/common/FileStamp.h"
#include "core/storage/DbConnectionSettings.h"
#include "core/storage/DbSchema.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class AnswerGuard;
class AnswerWatch;
class QDateTime;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// One open database connection of one thread. Every connection gets its own name
// (its role, the thread and a running number), so threads never share one, and the
// name is removed again when the object goes. Values always travel as bound
// parameters; table and column names come only from the program's own texts.
// A server connection that was lost (a server restart, a killed session) opens
// again by itself on its next use. Server connections send keep-alives and
// give a peer that acknowledges nothing up after a bounded time; against a
// server that acknowledges but no longer answers, a connection can be guarded
// (GuardAnswers).
class DbConnection
{
public:
    enum OpenMode {
        CreateIfMissing,   // a missing SQLite file is created
        MustExist          // a missing SQLite file is an error and stays missing
    };

    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens (after closing what was open) and makes sure the tables of the kind
    // exist. SQLite files run in WAL mode with synchronous=FULL and a busy time-out,
    // and a file made here is readable by its owner only; servers get a connect
    // time-out and the session time zone UTC (see TimeValue).
    bool Open(const DbConnectionSettings& settings, QStringView role, DbKind kind,
              OpenMode mode = CreateIfMissing);
    void Close();

    // Whether the connection is open on those settings now: the same server
    // session, or the very SQLite file it opened (a file put in its place since,
    // as a restore may do, is another file). Opening again would gain nothing.
    bool IsOpenOn(const DbConnectionSettings& settings) const;
    // Open, as Open does, unless it is open on those settings already; either way
    // the tables of the kind are made sure of, as a fresh open would.
    bool OpenOrReuse(const DbConnectionSettings& settings, QStringView role, DbKind kind);

    // Keeps an open SQLite connection for later: the next Open of the same file
    // on the same thread takes its session over instead of opening the file
    // again. CloseKept() closes those not taken.
    static void Keep(std::unique_ptr<DbConnection> conn);
    static void CloseKept();

    // Guards the connection, for its life, against waits without end. On the
    // server: a statement that waits for its answer longer than `boundMs` is
    // given up (`watch` cuts its session), and so is one still waiting a
    // moment after `ending` turns true; the server then counts as silent, and
    // every use fails at once with that cause until a probe off this thread
    // finds the server answering again (AnswerGuard), after which the next use
    // opens the connection again. An attempt to connect that waited and failed
    // counts the same way. On a SQLite file: a wait for a lock another connection holds ends
    // as soon as `ending` turns true. Before Open; `watch` outlives the
    // connection.
    void GuardAnswers(AnswerWatch& watch, qint64 boundMs, const std::atomic<bool>* ending);
    // An open SQLite connection waits this long, from now on, for a lock
    // another connection holds, instead of the busy time-out it opened with.
    void SetBusyMilliseconds(int ms);
    // Guards the connection as `other` is guarded (watch, bound, end), with
    // the language of its texts, for a connection that does part of its work
    // (a piece of a long read). Before Open; nothing when `other` is not guarded.
    void GuardAs(const DbConnection& other);
    // The end flag of every connection (SetEndFlag): null before it is set.
    static const std::atomic<bool>* EndFlag();

    // While one lives, the guarded connection awaits an answer, within its
    // bound: around reading a query's rows (next() asks the server for them),
    // which the connection's own calls do not cover. Nothing on a connection
    // that is not guarded.
    class Awaiting
    {
    public:
        explicit Awaiting(DbConnection& conn);
        ~Awaiting();
        Awaiting(const Awaiting&) = delete;
        Awaiting& operator=(const Awaiting&) = delete;

        // Rows came and more are awaited: the bound starts afresh, so that a
        // long read that keeps coming is not taken for a silent server.
        void Answered() const;

    private:
        DbConnection& m_conn;
    };

    // The end of the program, for every SQLite connection opened after this
    // call: once it turns true, none waits any longer for a lock another
    // connection holds (the statement fails as busy, and what it was to store
    // waits as it would for a locked file).
    static void SetEndFlag(const std::atomic<bool>* ending);

    bool IsOpen() const { return m_db.isOpen(); }
    // Counts the sessions of this object: it changes whenever the connection opens
    // again, after which statements prepared before must be prepared anew.
    quint64 Generation() const { return m_generation; }
    DbEngine Engine() const { return m_engine; }
    QSqlDatabase& Db() { return m_db; }
    const QString& Name() const { return m_name; }
    // What it was opened on.
    const DbConnectionSettings& Settings() const { return m_settings; }

    // The database's own text of the last failure.
    const QString& LastError() const { return m_lastError; }
    // The language (0 Chinese, else English) of the texts this connection
    // writes for its own failures: the session's when the failure comes,
    // unless a long-lived worker gave it the one it writes in.
    void SetTextLanguage(int language) { m_textLanguage = language; }
    void SetLastError(const QString& text) { m_lastError = text; }
    // Whether the last failed statement was turned away for the row it wrote
    // (a constraint, a trigger's refusal, a value the column cannot take), as
    // against the database failing (locked, full, unwritable, gone): the
    // first leaves the row out, the second keeps it for later.
    bool LastErrorRefusesRow() const;

    // One statement, values bound in order; rowsAffected (when given) receives the count.
    bool Exec(const QString& sql, const QVariantList& values = {}, int* rowsAffected = nullptr);
    // Prepares a statement on this connection; false (with LastError) on failure.
    bool Prepare(QSqlQuery& query, const QString& sql);
    // After next() returned false: whether the rows came to their end. False
    // (with LastError) when reading them failed instead.
    bool ReadToEnd(const QSqlQuery& query);
    // Runs a prepared statement; false (with LastError) on failure.
    bool Run(QSqlQuery& query);

    bool Begin();
    bool Commit();
    void Rollback();
    // Runs the statements in one transaction: all of them or, after a failure (with
    // LastError), none.
    bool ExecInTransaction(const QList<QPair<QString, QVariantList>>& statements);

    // Whether the connection can take a statement now; a lost server connection
    // is opened again here. False (with LastError) when it cannot.
    bool EnsureOpen() { return RequireOpen(); }

    // After a failed statement: true when the server connection had been lost and
    // is open again now, so that a batch that failed before its commit can be sent
    // once more. False on SQLite, when the connection was not lost, or when it
    // cannot be opened again (LastError then says why).
    bool Reconnect();

    // The SQLite handle of the open file (null on the server), for the paths that
    // must not pay for a QVariant per value.
    sqlite3* SqliteHandle();
    // A statement on that handle, prepared once and kept until the connection
    // closes; null (with LastError) on failure. Reset it before use.
    sqlite3_stmt* SqliteStatement(const QByteArray& sql);
    // One statement without values on that handle; false (with LastError) on failure.
    bool SqliteExec(const char* sql);

    // The text of a statement given up for want of an answer.
    QString NoAnswerText() const;

    // A record time as the value to bind: the text "yyyy-MM-dd HH:mm:ss" on SQLite, a
    // timestamp on PostgreSQL. Only the date and clock fields count (the time zone of
    // the QDateTime is ignored): record times are the stations' wall-clock times.
    QVariant TimeValue(const QDateTime& wallClock) const;
    // The same text "yyyy-MM-dd HH:mm:ss" written into 19 chars.
    static void WallClockText(const QDateTime& wallClock, char (&text)[19]);

    // Time-outs of every later Open (defaults 10 s and 10,000 ms); tests shorten them.
    static void SetTimeouts(int connectSeconds, int busyMilliseconds);
    static int ConnectTimeoutSeconds();
    static int BusyTimeoutMilliseconds();

    // The text of a failed statement or connection: the database's message when it
    // gave one, else the driver's.
    static QString ErrorText(const class QSqlError& error);

private:
    QString NoAnswerText(qint64 boundMs) const;
    bool OpenSqlite(const DbConnectionSettings& settings, OpenMode mode);
    bool OpenPostgres(const DbConnectionSettings& settings);
    bool StartPostgresSession();
    bool Fail(const QString& text);
    // The connection's language, and a numbered text in it.
    int TextLanguage() const;
    QString Text(unsigned int id) const;
    bool RequireOpen();
    bool EnsureSchema(DbKind kind);
    // Records the text of a failed statement and, on the server, whether the
    // connection is gone.
    void Failed(const QSqlError& error);
    bool Reopen();
    // The server session is made: the guard learns its socket and id.
    void SessionOpened();
    void SessionClosing();
    // Opens the server session, unless a guarded connection's server counts
    // as silent; false with LastError.
    bool Connect(const DbConnectionSettings& settings);
    // SQLite: our own busy handler, which waits as the busy time-out would
    // and ends at once with the program.
    void WatchBusy();
    static int OnBusy(void* self, int count);
    bool Ending() const;
    void FinalizeStatements();
    void RememberFile();
    bool TakeKept(const DbConnectionSettings& settings);

    QSqlDatabase m_db;
    DbConnectionSettings m_settings;
    DbKind m_kind = DbKind::Data;
    std::optional<FileStamp> m_file;   // the SQLite file opened, as the system names it
    QString m_name;
    QString m_lastError;
    QString m_lastCode;   // the database's own code of the last failure
    std::optional<int> m_textLanguage;
    DbEngine m_engine = DbEngine::Sqlite;
    quint64 m_generation = 0;
    bool m_suspect = false;       // a statement failed on the server: is the session still there?
    bool m_away = false;          // the server could not be reached again since the session was lost
    bool m_inTransaction = false;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
    // The guard's parts; the guard itself is made with the first server session.
    AnswerWatch* m_watch = nullptr;
    qint64 m_answerMs = 0;
    const std::atomic<bool>* m_ending = nullptr;
    std::unique_ptr<AnswerGuard> m_guard;
    int m_busyMs = 0;
    QElapsedTimer m_busyClock;
};

// A stored record time back as "yyyy-MM-dd HH:mm:ss", whichever engine returned it.
QString DbTimeText(const QVariant& stored);
