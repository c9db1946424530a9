#include "core/storage/DbConnection.h"

#include "core/storage/AnswerGuard.h"
#include "core/storage/LibPq.h"
#include "core/storage/StorageIds.h"
#include "core/storage/StorageLog.h"

#include "core/common/FileStamp.h"
#include "core/common/NumberText.h"
#include "core/common/OwnerOnly.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> g_connectSeconds{10};
std::atomic<int> g_busyMilliseconds{10000};
std::atomic<unsigned> g_nextConnection{1};
std::atomic<const std::atomic<bool>*> g_endFlag{nullptr};

// A server that acknowledges nothing any more (its host gone, the cable
// pulled) is noticed by the kernel: keep-alives while the connection is idle,
// the user time-out while what was sent waits for its acknowledgement.
const QString kKeepAlive = u"keepalives=1;keepalives_idle=10;keepalives_interval=5;keepalives_count=3;"
                           u"tcp_user_timeout=30000"_s;

// What SQLite's own busy time-out waits between its tries, in ms.
constexpr int kBusyDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

struct KeptConnection
{
    std::unique_ptr<DbConnection> conn;
    QThread* thread;
};

std::mutex g_keptLock;
// Never destroyed: a connection still kept at exit must not close after Qt's
// own connection list is gone.
std::vector<KeptConnection>& g_kept = *new std::vector<KeptConnection>;
std::atomic<bool> g_anyKept{false};

QString ConnectionName(QStringView role)
{
    const auto thread = reinterpret_cast<quintptr>(QThread::currentThreadId());
    return role + u'/' + QString::number(thread, 16) + u'/'
        + QString::number(g_nextConnection.fetch_add(1));
}

} // namespace

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    Close();
}

void DbConnection::SetTimeouts(int connectSeconds, int busyMilliseconds)
{
    g_connectSeconds = connectSeconds;
    g_busyMilliseconds = busyMilliseconds;
}

int DbConnection::ConnectTimeoutSeconds()
{
    return g_connectSeconds;
}

int DbConnection::BusyTimeoutMilliseconds()
{
    return g_busyMilliseconds;
}

QString DbConnection::ErrorText(const QSqlError& error)
{
    const QString db = error.databaseText().trimmed();
    if (!db.isEmpty())
        return db;
    return error.driverText().trimmed();
}

bool DbConnection::Fail(const QString& text)
{
    m_lastError = text;
    Close();
    return false;
}

int DbConnection::TextLanguage() const
{
    return m_textLanguage.value_or(Session::Current().language);
}

QString DbConnection::Text(unsigned int id) const
{
    return LoadResString(id, TextLanguage());
}

void DbConnection::FinalizeStatements()
{
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

void DbConnection::Close()
{
    if (m_name.isEmpty())
        return;
    // The file cannot close while statements of our own are still prepared on it.
    FinalizeStatements();
    m_suspect = false;
    m_away = false;
    m_inTransaction = false;
    SessionClosing();
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();   // the last handle must go before the name is removed
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool DbConnection::Open(const DbConnectionSettings& settings, QStringView role, DbKind kind,
                        OpenMode mode)
{
    Close();
    m_lastError.clear();
    m_engine = settings.engine;
    if (settings.engine == DbEngine::Sqlite && g_anyKept.load(std::memory_order_relaxed) && TakeKept(settings)) {
        ++m_generation;
        // The kept session has the tables of its own kind.
        if (kind != m_kind && !EnsureSchema(kind))
            return Fail(m_lastError);
        m_kind = kind;
        return true;
    }
    m_name = ConnectionName(role);
    const bool opened = settings.engine == DbEngine::Postgres ? OpenPostgres(settings)
                                                              : OpenSqlite(settings, mode);
    if (!opened)
        return false;
    m_settings = settings;
    m_kind = kind;
    RememberFile();
    ++m_generation;
    if (!EnsureSchema(kind))
        return Fail(m_lastError);
    return true;
}

bool DbConnection::EnsureSchema(DbKind kind)
{
    // The checks read rows and release statements outside the calls that
    // wait for answers: within the bound too.
    const Awaiting awaiting(*this);
    return DbSchema::Ensure(*this, kind);
}

void DbConnection::RememberFile()
{
    m_file.reset();
    if (m_engine == DbEngine::Sqlite)
        m_file = FileStamp::Of(m_settings.path);
}

bool DbConnection::IsOpenOn(const DbConnectionSettings& settings) const
{
    if (m_name.isEmpty() || !m_db.isOpen() || m_suspect || settings.engine != m_engine)
        return false;
    if (m_engine == DbEngine::Postgres)
        return settings.SameServer(m_settings);
    const std::optional<FileStamp> file = FileStamp::Of(settings.path);
    return m_file && file && file->SameFile(*m_file);
}

bool DbConnection::OpenOrReuse(const DbConnectionSettings& settings, QStringView role, DbKind kind)
{
    if (!IsOpenOn(settings))
        return Open(settings, role, kind);
    m_lastError.clear();
    if (!EnsureSchema(kind))
        return Fail(m_lastError);
    return true;
}

void DbConnection::Keep(std::unique_ptr<DbConnection> conn)
{
    if (!conn || !conn->IsOpen() || conn->m_engine != DbEngine::Sqlite || !conn->m_file)
        return;
    const std::lock_guard lock(g_keptLock);
    g_kept.push_back({std::move(conn), QThread::currentThread()});
    g_anyKept = true;
}

void DbConnection::CloseKept()
{
    std::vector<KeptConnection> closing;
    {
        const std::lock_guard lock(g_keptLock);
        closing.swap(g_kept);
        g_anyKept = false;
    }
}

bool DbConnection::TakeKept(const DbConnectionSettings& settings)
{
    std::unique_ptr<DbConnection> kept;
    {
        const std::lock_guard lock(g_keptLock);
        QThread* const thread = QThread::currentThread();
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
            if (it->thread == thread && it->conn->IsOpenOn(settings)) {
                kept = std::move(it->conn);
                g_kept.erase(it);
                break;
            }
        }
        g_anyKept = !g_kept.empty();
    }
    if (!kept)
        return false;
    // A connection's name stays with its session: Qt knows it by that name.
    m_db = kept->m_db;
    kept->m_db = QSqlDatabase();
    m_name = kept->m_name;
    kept->m_name.clear();
    m_statements.swap(kept->m_statements);
    m_settings = settings;
    m_kind = kept->m_kind;
    m_file = kept->m_file;
    m_busyMs = kept->m_busyMs;
    // The busy handler names the object it waits for.
    WatchBusy();
    return true;
}

bool DbConnection::OpenSqlite(const DbConnectionSettings& settings, OpenMode mode)
{
    const QFileInfo file(settings.path);
    const bool created = !file.exists() || file.size() == 0;
    if (!file.exists()) {
        if (mode == MustExist)
            return Fail(Text(StorageIds::kStrDbFileMissing).replace(u"%s"_s, settings.path));
        // Made empty first, so that SQLite (and its -wal and -shm files, which take
        // the mode of the database) never creates it readable by others.
        OwnerOnly::MakePath(file.absolutePath());
        OwnerOnly::CreateFile(settings.path);
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(settings.path);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + FormatInt(g_busyMilliseconds));
    if (!m_db.open())
        return Fail(ErrorText(m_db.lastError()));
    m_busyMs = g_busyMilliseconds;
    WatchBusy();
    // A file that is not a database opens without complaint; the first read tells.
    QSqlQuery probe(m_db);
    if (!probe.exec(u"SELECT count(*) FROM sqlite_master"_s))
        return Fail(ErrorText(probe.lastError()));
    probe.finish();
    // A station's year spans some 30,000 pages of 4 KiB; larger pages make
    // fewer to walk. Only an empty file can still choose its page size.
    if (created)
        probe.exec(u"PRAGMA page_size=16384"_s);
    // WAL lets readers go on while a writer stores a batch; a read-only file keeps
    // its journal mode, which is no reason to refuse it.
    probe.exec(u"PRAGMA journal_mode=WAL"_s);
    // Stated, not left to the build's default: a stored batch survives a power loss.
    if (!probe.exec(u"PRAGMA synchronous=FULL"_s))
        return Fail(ErrorText(probe.lastError()));
    return true;
}

bool DbConnection::OpenPostgres(const DbConnectionSettings& settings)
{
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s))
        return Fail(Text(StorageIds::kStrNoPostgresDriver));
    m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    m_db.setHostName(settings.host);
    m_db.setPort(settings.port);
    m_db.setDatabaseName(settings.database);
    m_db.setUserName(settings.user);
    m_db.setPassword(settings.password);
    QString tlsError;
    const QString tls = settings.TlsOptions(&tlsError, TextLanguage());
    if (tls.isEmpty())
        return Fail(tlsError);
    // A guarded connection's opening is ended by its watch, at the bound
    // (the attempt then counts as one without an answer); the driver's own
    // time-out, a second later, is only there should the watch not find the
    // session's socket.
    const int connectSeconds = m_watch ? int(AnswerGuard::OpeningMs(m_answerMs, g_connectSeconds) / 1000) + 1
                                       : g_connectSeconds.load();
    m_db.setConnectOptions(u"connect_timeout="_s + FormatInt(connectSeconds) + u';' + kKeepAlive + u';' + tls);
    if (!Connect(settings))
        return Fail(m_lastError);
    if (!StartPostgresSession())
        return Fail(m_lastError);
    return true;
}

void DbConnection::GuardAnswers(AnswerWatch& watch, qint64 boundMs, const std::atomic<bool>* ending)
{
    m_guard.reset();
    m_watch = &watch;
    m_answerMs = boundMs;
    m_ending = ending;
}

void DbConnection::GuardAs(const DbConnection& other)
{
    if (other.m_textLanguage)
        m_textLanguage = other.m_textLanguage;
    if (other.m_watch)
        GuardAnswers(*other.m_watch, other.m_answerMs, other.m_ending);
}

const std::atomic<bool>* DbConnection::EndFlag()
{
    return g_endFlag.load();
}

QString DbConnection::NoAnswerText() const
{
    return NoAnswerText(m_answerMs);
}

QString DbConnection::NoAnswerText(qint64 boundMs) const
{
    return Text(StorageIds::kStrNoAnswer).arg(QString::number((boundMs + 999) / 1000));
}

bool DbConnection::Connect(const DbConnectionSettings& settings)
{
    if (m_watch) {
        if (!m_guard)
            m_guard = std::make_unique<AnswerGuard>(*m_watch, m_answerMs, m_ending);
        QString why;
        if (!m_guard->MayConnect(settings, g_connectSeconds, &why)) {
            m_lastError = why;
            m_lastCode.clear();
            return false;
        }
    }
    QElapsedTimer took;
    took.start();
    // The driver's open sends statements of its own (the server's version,
    // the encoding, the date style) and waits for their answers: watched as
    // every later one, before the session's socket is known here.
    const int connectSeconds = g_connectSeconds;
    if (m_guard)
        m_guard->Connecting(settings.port, connectSeconds);
    const bool opened = m_db.open();
    const bool cut = m_guard && m_guard->Cut();
    if (opened && !cut)
        SessionOpened();
    if (m_guard)
        m_guard->Done();
    if (cut) {
        // Whatever the driver made of it: the server gave no answer in time.
        m_db.close();
        m_lastError = NoAnswerText(m_guard->OpeningMs(connectSeconds));
        m_lastCode.clear();
        m_guard->GiveUp(settings, m_lastError);
        return false;
    }
    if (!opened) {
        m_lastError = ErrorText(m_db.lastError());
        if (m_guard)
            m_guard->ConnectFailed(settings, m_lastError, took.elapsed());
        return false;
    }
    return true;
}

void DbConnection::SessionOpened()
{
    if (!m_guard)
        return;
    // The driver hands its libpq handle out under the struct's own name.
    const QVariant handle = m_db.driver()->handle();
    const bool libpq = qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0;
    PGconn* conn = libpq ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
    // The driver has the library loaded by now: the same one, found by name.
    const LibPq* pq = conn ? LibPq::Get() : nullptr;
    if (pq)
        m_guard->Opened(pq->PQsocket(conn), pq->PQbackendPID(conn));
}

void DbConnection::SessionClosing()
{
    if (m_guard)
        m_guard->Closing();
}

DbConnection::Awaiting::Awaiting(DbConnection& conn) : m_conn(conn)
{
    if (m_conn.m_guard && m_conn.m_engine == DbEngine::Postgres)
        m_conn.m_guard->Await();
}

void DbConnection::Awaiting::Answered() const
{
    if (m_conn.m_guard && m_conn.m_engine == DbEngine::Postgres)
        m_conn.m_guard->Answered();
}

DbConnection::Awaiting::~Awaiting()
{
    AnswerGuard* guard = m_conn.m_guard.get();
    if (!guard || m_conn.m_engine != DbEngine::Postgres)
        return;
    guard->Done();
    if (guard->Cut()) {
        // Whatever the call made of it, the session is gone: cut after a
        // statement that was answered (as its statement was released), the
        // connection says why all the same.
        m_conn.m_suspect = true;
        m_conn.m_lastError = m_conn.NoAnswerText();
        m_conn.m_lastCode.clear();
        guard->GiveUp(m_conn.m_settings, m_conn.m_lastError);
    }
}

void DbConnection::SetEndFlag(const std::atomic<bool>* ending)
{
    g_endFlag = ending;
}

bool DbConnection::Ending() const
{
    const std::atomic<bool>* program = g_endFlag.load();
    return (m_ending && m_ending->load()) || (program && program->load());
}

void DbConnection::SetBusyMilliseconds(int ms)
{
    m_busyMs = ms;
    WatchBusy();
}

void DbConnection::WatchBusy()
{
    sqlite3* db = SqliteHandle();
    if (!db)
        return;
    // Without an end to watch, SQLite's own time-out does the same (and
    // replaces a handler that named another object).
    if (!m_ending && !g_endFlag.load())
        sqlite3_busy_timeout(db, m_busyMs);
    else
        sqlite3_busy_handler(db, &DbConnection::OnBusy, this);
}

int DbConnection::OnBusy(void* self, int count)
{
    auto* conn = static_cast<DbConnection*>(self);
    if (count == 0)
        conn->m_busyClock.start();
    const qint64 left = conn->m_busyMs - conn->m_busyClock.elapsed();
    if (left <= 0 || conn->Ending())
        return 0;
    const int delay = kBusyDelays[std::min<size_t>(size_t(count), std::size(kBusyDelays) - 1)];
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(delay, left)));
    return conn->Ending() ? 0 : 1;
}

bool DbConnection::StartPostgresSession()
{
    // Record times are wall-clock times without a zone. Qt sends a bound QDateTime as
    // a UTC instant, which the server turns into session time before it stores it in
    // a timestamp column: with the session on UTC the fields arrive unchanged.
    const Awaiting awaiting(*this);
    QSqlQuery zone(m_db);
    if (!zone.exec(u"SET TIME ZONE 'UTC'"_s)) {
        Failed(zone.lastError());
        return false;
    }
    return true;
}

bool DbConnection::LastErrorRefusesRow() const
{
    if (m_engine == DbEngine::Sqlite) {
        bool isNumber = false;
        const int code = m_lastCode.toInt(&isNumber) & 0xff;
        return isNumber
            && (code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH || code == SQLITE_TOOBIG || code == SQLITE_RANGE);
    }
    // SQLSTATE classes: data exceptions, integrity constraints, a procedure's raise.
    return m_lastCode.startsWith(u"22") || m_lastCode.startsWith(u"23") || m_lastCode.startsWith(u"P0");
}

void DbConnection::Failed(const QSqlError& error)
{
    m_lastError = ErrorText(error);
    m_lastCode = error.nativeErrorCode();
    if (m_engine != DbEngine::Postgres)
        return;
    m_suspect = true;
    if (m_guard && m_guard->Cut()) {
        // Our cut, not the server's word: said as what it is.
        m_lastError = NoAnswerText();
        m_lastCode.clear();
        m_guard->GiveUp(m_settings, m_lastError);
    }
}

bool DbConnection::Reopen()
{
    // A server that stays away is tried again and again: told when the
    // connection goes and when it is back, not at every attempt.
    if (!m_away)
        qCWarning(lcStorage) << "connection" << m_name << "lost:" << m_lastError;
    FinalizeStatements();
    m_inTransaction = false;
    SessionClosing();
    m_db.close();
    ++m_generation;
    if (!Connect(m_settings) || !StartPostgresSession()) {
        if (!std::exchange(m_away, true))
            qCWarning(lcStorage) << "connection" << m_name << "cannot open again:" << m_lastError;
        m_db.close();
        return false;
    }
    m_suspect = false;
    m_away = false;
    qCInfo(lcStorage) << "connection" << m_name << "open again";
    return true;
}

bool DbConnection::Reconnect()
{
    if (m_engine != DbEngine::Postgres || m_name.isEmpty() || m_inTransaction)
        return false;
    if (m_db.isOpen()) {
        // A failed statement alone says nothing: a refused row fails the same way.
        const Awaiting awaiting(*this);
        QSqlQuery probe(m_db);
        if (probe.exec(u"SELECT 1"_s)) {
            m_suspect = false;
            return false;
        }
    }
    const QString cause = m_lastError;
    if (!Reopen())
        return false;
    m_lastError = cause;
    return true;
}

bool DbConnection::RequireOpen()
{
    if (m_name.isEmpty()) {
        m_lastError = Text(StorageIds::kStrDbNotOpen);
        return false;
    }
    if (m_engine == DbEngine::Postgres && !m_inTransaction && (m_suspect || !m_db.isOpen())) {
        Reconnect();
        m_suspect = false;
    }
    if (m_db.isOpen())
        return true;
    // A guarded connection keeps the cause: the server did not answer, or
    // could not be reached.
    if (!m_guard || m_lastError.isEmpty())
        m_lastError = Text(StorageIds::kStrDbNotOpen);
    return false;
}

sqlite3* DbConnection::SqliteHandle()
{
    if (m_engine != DbEngine::Sqlite || !m_db.isOpen())
        return nullptr;
    const QVariant handle = m_db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

sqlite3_stmt* DbConnection::SqliteStatement(const QByteArray& sql)
{
    if (sqlite3_stmt* stmt = m_statements.value(sql))
        return stmt;
    sqlite3* db = SqliteHandle();
    if (!db) {
        m_lastError = Text(StorageIds::kStrDbNotOpen);
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
        != SQLITE_OK) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

bool DbConnection::SqliteExec(const char* sql)
{
    sqlite3* db = SqliteHandle();
    if (!db) {
        m_lastError = Text(StorageIds::kStrDbNotOpen);
        return false;
    }
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(db));
        m_lastCode = QString::number(sqlite3_extended_errcode(db));
        return false;
    }
    return true;
}

bool DbConnection::Prepare(QSqlQuery& query, const QString& sql)
{
    if (!RequireOpen())
        return false;
    // Releasing what the query held before asks the server too.
    const Awaiting awaiting(*this);
    query = QSqlQuery(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        Failed(query.lastError());
        return false;
    }
    return true;
}

bool DbConnection::Run(QSqlQuery& query)
{
    const Awaiting awaiting(*this);
    if (!query.exec()) {
        Failed(query.lastError());
        return false;
    }
    return true;
}

bool DbConnection::ReadToEnd(const QSqlQuery& query)
{
    if (!query.lastError().isValid())
        return true;
    Failed(query.lastError());
    return false;
}

bool DbConnection::Exec(const QString& sql, const QVariantList& values, int* rowsAffected)
{
    if (!RequireOpen())
        return false;
    // Declared before the query: its end releases the statement it prepared,
    // which waits for the server's answer as the statement did.
    const Awaiting awaiting(*this);
    QSqlQuery query;
    if (values.isEmpty()) {
        // Without values nothing needs binding, and the server cannot prepare
        // statements that define tables or databases.
        query = QSqlQuery(m_db);
        if (!query.exec(sql)) {
            Failed(query.lastError());
            return false;
        }
    } else {
        if (!Prepare(query, sql))
            return false;
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values[i]);
        if (!Run(query))
            return false;
    }
    if (rowsAffected)
        *rowsAffected = query.numRowsAffected();
    return true;
}

bool DbConnection::Begin()
{
    if (!RequireOpen())
        return false;
    const Awaiting awaiting(*this);
    if (!m_db.transaction()) {
        Failed(m_db.lastError());
        return false;
    }
    m_inTransaction = true;
    return true;
}

bool DbConnection::Commit()
{
    m_inTransaction = false;
    const Awaiting awaiting(*this);
    if (!m_db.commit()) {
        Failed(m_db.lastError());
        // A session the server dropped, or we gave up, has nothing to roll back.
        if (m_db.isOpen())
            m_db.rollback();
        return false;
    }
    if (m_guard)
        m_guard->Stored();
    return true;
}

bool DbConnection::ExecInTransaction(const QList<QPair<QString, QVariantList>>& statements)
{
    if (!Begin())
        return false;
    for (const auto& [sql, values] : statements) {
        if (!Exec(sql, values)) {
            const QString error = m_lastError;
            Rollback();
            m_lastError = error;
            return false;
        }
    }
    return Commit();
}

void DbConnection::Rollback()
{
    m_inTransaction = false;
    const Awaiting awaiting(*this);
    if (m_db.isOpen())
        m_db.rollback();
}

QVariant DbConnection::TimeValue(const QDateTime& wallClock) const
{
    const QDate d = wallClock.date();
    const QTime t = wallClock.time();
    if (m_engine == DbEngine::Postgres)
        return QDateTime(d, QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
    char text[19];
    WallClockText(wallClock, text);
    return QString::fromLatin1(text, sizeof text);
}

void DbConnection::WallClockText(const QDateTime& wallClock, char (&text)[19])
{
    // Written by hand: this runs for every stored row.
    const QDate d = wallClock.date();
    const QTime t = wallClock.time();
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, qBound(0, d.year(), 9999), 4);
    text[4] = '-';
    put(5, d.month(), 2);
    text[7] = '-';
    put(8, d.day(), 2);
    text[10] = ' ';
    put(11, t.hour(), 2);
    text[13] = ':';
    put(14, t.minute(), 2);
    text[16] = ':';
    put(17, t.second(), 2);
}

QString DbTimeText(const QVariant& stored)
{
    if (stored.metaType().id() == QMetaType::QDateTime)
        return stored.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    return stored.toString().left(19);
}
