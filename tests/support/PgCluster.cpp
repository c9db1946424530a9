/*
 * Makes a throwaway PostgreSQL cluster in a temporary folder with the newest server version
 * installed. Every server tool runs through Run, which switches to the postgres user when running
 * as root and keeps the tool's output in m_error on failure. Create runs initdb, picks a free port
 * and calls Start. Stop and the destructor shut the server down. Settings points at that loopback
 * port; CreateDatabase and Sessions open an admin connection to the postgres database.
 */
#include "PgCluster.h"

#include "core/storage/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString ServerBin()
{
    QStringList found = QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted by number, not text, so "16" ranks above "9"; the highest version folder that has
    // pg_ctl wins, and an empty string means none.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const QString bin = u"/usr/lib/postgresql/"_s + *it + u"/bin"_s;
        if (QFile::exists(bin + u"/pg_ctl"_s))
            return bin;
    }
    return {};
}

int FreePort()
{
    // Port 0 lets the system choose a free loopback port; the probe closes at return, which
    // releases the port for the server, and 0 comes back when listening fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PgCluster::PgCluster() : m_bin(ServerBin()) {}

PgCluster::~PgCluster()
{
    // Immediate mode skips the shutdown checkpoint; the data folder is removed right after, when
    // m_dir is destroyed after this body.
    if (m_running)
        Run(m_bin + u"/pg_ctl"_s, {u"-D"_s, m_dir.filePath(u"data"_s), u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s});
}

bool PgCluster::Available()
{
    return !ServerBin().isEmpty();
}

bool PgCluster::Run(const QString& program, const QStringList& args)
{
    QProcess p;
    if (geteuid() == 0) {
        // The server refuses to run as root.
        p.setProgram(u"runuser"_s);
        // Becomes "runuser -u postgres -- program args".
        p.setArguments(QStringList{u"-u"_s, u"postgres"_s, u"--"_s, program} + args);
    } else {
        p.setProgram(program);
        p.setArguments(args);
    }
    // Merged channels let one readAll take both output streams for the message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    // A timeout after 120 s, a crash or a nonzero exit all count as failure; the message joins the
    // program, its output and QProcess's error string.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + u": "_s + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

bool PgCluster::Create()
{
    if (m_bin.isEmpty() || !m_dir.isValid()) {
        m_error = u"no PostgreSQL server binaries"_s;
        return false;
    }
    // Gives group and others read and search on the folder; as root, the chown then hands it to
    // postgres, so initdb can make the data folder in it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    if (geteuid() == 0)
        QProcess::execute(u"chown"_s, {u"postgres"_s, m_dir.path()});
    // Trust authentication lets Settings connect as postgres with no password.
    if (!Run(m_bin + u"/initdb"_s, {u"-D"_s, m_dir.filePath(u"data"_s), u"-U"_s, u"postgres"_s, u"--auth=trust"_s,
                                      u"-E"_s, u"UTF8"_s, u"--locale=C.UTF-8"_s}))
        return false;
    // The port is chosen once, after initdb; a later Start after Stop reuses it, so earlier
    // Settings stay valid.
    m_port = FreePort();
    return Start();
}

bool PgCluster::Start()
{
    // -k puts the Unix socket in the temporary folder; fsync=off spares disk flushes.
    const QString options = u"-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off"_s.arg(m_port).arg(m_dir.path());
    // -w waits up to 60 s until the server accepts connections; m_running follows the result.
    m_running = Run(m_bin + u"/pg_ctl"_s, {u"-D"_s, m_dir.filePath(u"data"_s), u"-w"_s, u"-t"_s, u"60"_s, u"-l"_s,
                                           m_dir.filePath(u"server.log"_s), u"-o"_s, options, u"start"_s});
    return m_running;
}

bool PgCluster::Stop()
{
    // On failure m_running stays true, so the destructor still tries an immediate stop.
    if (!Run(m_bin + u"/pg_ctl"_s, {u"-D"_s, m_dir.filePath(u"data"_s), u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s}))
        return false;
    m_running = false;
    return true;
}

DbConnectionSettings PgCluster::Settings(const QString& database) const
{
    DbConnectionSettings s;
    s.engine = DbEngine::Postgres;
    s.host = u"127.0.0.1"_s;
    s.port = m_port;
    s.user = u"postgres"_s;
    s.database = database;
    return s;
}

bool PgCluster::CreateWithDatabase(const QString& name)
{
    // CreateDatabase runs only when Create succeeded.
    return Create() && CreateDatabase(name);
}

bool PgCluster::CreateDatabase(const QString& name)
{
    DbConnection conn;
    // Connects to the postgres database, since the one named may not exist yet.
    if (!conn.Open(Settings(u"postgres"_s), u"test-cluster-admin", DbKind::None)
        || !conn.Exec(u"CREATE DATABASE "_s + name)) {
        m_error = conn.LastError();
        return false;
    }
    return true;
}

QList<int> PgCluster::Sessions(const QString& database)
{
    DbConnection conn;
    QSqlQuery q;
    QList<int> pids;
    if (!conn.Open(Settings(u"postgres"_s), u"test-cluster-sessions", DbKind::None)
        || !conn.Prepare(q, u"SELECT pid FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"_s)) {
        m_error = conn.LastError();
        // An empty list comes back both on failure, with Error() set, and when there are no
        // sessions.
        return pids;
    }
    q.bindValue(0, database);
    if (!conn.Run(q)) {
        m_error = conn.LastError();
        return pids;
    }
    while (q.next())
        pids.append(q.value(0).toInt());
    return pids;
}
