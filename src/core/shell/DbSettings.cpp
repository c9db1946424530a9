#include "core/shell/DbSettings.h"

#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/WorkModeSettings.h"

#include "core/common/MessageBox.h"
#include "core/common/PasswordProtect.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/storage/AnswerWatch.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> g_activeWorkers{0};

// Connection tests run on a pool of their own: a test against a server that
// accepts and never answers holds its thread until the driver's connect
// time-out, and must not hold one of the shared pool's threads meanwhile. The
// pool is never destroyed, because its destructor would wait without bound;
// the program's end waits for it instead, bounded as below.
QThreadPool& TestPool()
{
    static QThreadPool* const pool = new QThreadPool;
    return *pool;
}

// At the program's end a worker may still wait for its server; the database
// layer must outlive it, so the end waits (at most a little past the
// connection time-out) instead of tearing the layer down under it.
void WaitForWorkers()
{
    TestPool().waitForDone((DbConnection::ConnectTimeoutSeconds() + 2) * 1000);
}

} // namespace

namespace DbSettings {

Fields Defaults()
{
    return {u"127.0.0.1"_s, u"corvane"_s, QString(), QString()};
}

bool LoadSettings(const ProgramFolder& folder, Fields& fields)
{
    const ProgramConfig config(folder);
    const QString server = config.DbServer();
    if (server.isEmpty())
        return false;
    fields.server = server;
    const QString database = config.DbDatabase();
    if (database.isEmpty())
        return false;
    fields.database = database;
    const QString user = config.DbUid();
    if (user.isEmpty())
        return false;
    fields.user = user;
    const QString password = config.DbPwd();
    if (password.isEmpty())
        return false;
    fields.password = password;
    return true;
}

Fields InitialFields(const ProgramFolder& folder)
{
    Fields fields;
    if (LoadSettings(folder, fields))
        return fields;
    // A password this user cannot read is typed again; the rest of the login stands.
    if (!fields.user.isEmpty() && ProgramConfig(folder).DbPwdUnreadable())
        return fields;
    return Defaults();
}

unsigned CheckFields(const Fields& fields)
{
    if (!WorkModeSettings::IsServerAddress(fields.server))
        return HostIds::kStrEnterServer;
    if (fields.database.isEmpty())
        return HostIds::kStrEnterDatabase;
    if (fields.user.isEmpty())
        return HostIds::kStrEnterUser;
    if (fields.password.isEmpty())
        return HostIds::kStrEnterPassword;
    return 0;
}

bool SaveSettings(const ProgramFolder& folder, const Fields& fields)
{
    if (const unsigned message = CheckFields(fields)) {
        ShowMessage(LoadResString(message), QString(), MB_OK);
        return false;
    }
    ProgramConfig config(folder);
    config.ClearReadOnly();
    // All four or none: a password that cannot be stored protected writes nothing.
    QString error;
    if (!config.SetDbLogin(fields.server, fields.database, fields.user, fields.password, &error)) {
        ShowSettingsNotSaved(config.path(), error);
        return false;
    }
    return true;
}

void WriteRunningDbType(const ProgramFolder& folder, int runningDbType)
{
    ProgramConfig config(folder);
    config.ClearReadOnly();
    QString error;
    if (!config.SetDbType(runningDbType, &error))
        ShowSettingsNotSaved(config.path(), error);
}

DbConnectionSettings ServerSettings(const ProgramFolder& folder, const Fields& fields)
{
    return DbConnectionSettings::Postgres(fields.server, fields.database, fields.user, fields.password)
        .WithConfigTls(ProgramConfig(folder));
}

bool ProtectTypedPassword(const ProgramFolder& folder)
{
    ProgramConfig config(folder);
    const QString stored = config.DbPwdStored();
    if (stored.isEmpty() || IsProtectedPassword(stored))
        return false;
    if (!config.SetDbPwd(stored)) {
        qWarning("config.ini [DB] pwd holds a clear-text password that could not be stored protected");
        return false;
    }
    return true;
}

bool Permitted()
{
    return SuperuserOnly();
}

bool AskChange()
{
    return ShowMessage(LoadResString(HostIds::kStrChangeDb), QString(), MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

namespace {

// The database the operator chose, in force from the next start (which the
// operator is told), ending a fall-back to the local file.
void WriteChoice(const ProgramFolder& folder, int menuId, int dbType)
{
    ProgramConfig config(folder);
    config.ClearReadOnly();
    QString error;
    if (!config.SetDbChoice(menuId, dbType, false, &error)) {
        ShowSettingsNotSaved(config.path(), error);
        return;
    }
    ShowMessage(LoadResString(HostIds::kStrAfterRestart), QString(), MB_ICONINFORMATION);
}

} // namespace

void ChooseEmbedded(const ProgramFolder& folder, bool checked)
{
    // Checked by a fall-back, the local file is still the operator's to choose.
    if ((checked && !ProgramConfig(folder).DbLocalFallback()) || !Permitted() || !AskChange())
        return;
    WriteChoice(folder, HostIds::kCmdAccess, 0);
}

void ChooseServerAccepted(const ProgramFolder& folder)
{
    WriteChoice(folder, HostIds::kCmdSqlServer, 1);
}

} // namespace DbSettings

// One test: the worker's outcome reaches the tester only while the run is the
// tester's current one. Both sides look at it on the tester's thread.
struct ConnectionTester::Run
{
    ConnectionTester* tester = nullptr;   // null once abandoned
    // Set as it is abandoned: a wait of its connection for the server's
    // answer then ends within a moment.
    std::atomic<bool> abandoned{false};
};

ConnectionTester::ConnectionTester(QObject* parent) : QObject(parent)
{
    m_progress.setInterval(kProgressIntervalMs);
    connect(&m_progress, &QTimer::timeout, this, &ConnectionTester::progress);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_current)
            Finish(m_current, false, QString(), true);
    });
}

ConnectionTester::~ConnectionTester()
{
    Cancel();
}

int ConnectionTester::ActiveWorkers()
{
    return g_activeWorkers.load();
}

void ConnectionTester::Start(const DbConnectionSettings& settings, int limitMs)
{
    Cancel();
    static const bool waitAtEnd = [] {
        qAddPostRoutine(WaitForWorkers);
        return true;
    }();
    Q_UNUSED(waitAtEnd);
    auto run = std::make_shared<Run>();
    run->tester = this;
    m_current = run;
    m_progress.start();
    m_deadline.start(limitMs);
    ++g_activeWorkers;
    // The outcome comes back by a queued call, not a future's watcher: an
    // abandoned run has no one left to watch it.
    TestPool().start([run, settings] {
        bool ok = false;
        QString error;
        {
            // Also a server that accepts the connection and then falls
            // silent is given up within the bound, and once the test is
            // abandoned within a moment.
            AnswerWatch watch;
            DbConnection db;
            db.GuardAnswers(watch, WorkGuard::kAnswerMs, &run->abandoned);
            ok = db.Open(settings, u"connection-test", DbKind::None);
            if (!ok)
                error = db.LastError();
        }
        // The outcome goes to the application's thread, where the run is
        // looked at; an abandoned run drops it there.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [run, ok, error] {
                if (run->tester)
                    run->tester->Finish(run, ok, error, false);
            }, Qt::QueuedConnection);
        --g_activeWorkers;
    });
}

void ConnectionTester::Cancel()
{
    if (!m_current)
        return;
    m_current->tester = nullptr;
    m_current->abandoned = true;
    m_current.reset();
    m_progress.stop();
    m_deadline.stop();
}

void ConnectionTester::Finish(const std::shared_ptr<Run>& run, bool ok, const QString& error, bool timedOut)
{
    if (run != m_current)
        return;
    Cancel();
    emit finished(ok, error, timedOut);
}
