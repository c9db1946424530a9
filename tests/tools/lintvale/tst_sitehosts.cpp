/*
 * Drives the two SiteHost implementations through Create, Remove and Reachable. SystemdSiteHost
 * writes a unit file into a temporary directory and sends its systemctl calls to FakeRunner, so
 * the tests check both the file text and the exact command order. A probe lambda decides whether a
 * started site counts as serving. ProcessSiteHost starts the real weathersite program, found
 * beside the test binary, against a copied web tree and tracks it through a pid file. Each test
 * builds its own host, runner and directory, so no state carries over from one test to the next.
 */
#include "AsRoot.h"
#include "FullDisk.h"
#include "TestRegistry.h"
#include "../weathersite/WebCopyFixture.h"

#include "tools/lintvale/ProcessSiteHost.h"
#include "tools/lintvale/SystemdSiteHost.h"

#include "core/common/ResStrings.h"

#include "channels/UnusedTcpPort.h"

#include <QFile>
#include <QTcpServer>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Records the commands and answers them with preset exit codes (0 by default).
class FakeRunner : public CommandRunner
{
public:
    // Each call is stored as one string, program and arguments joined by spaces, in call order.
    QStringList commands;
    QHash<QString, int> exitCodes;   // by the first argument after --user

    Result Run(const QString& program, const QStringList& arguments) override
    {
        commands << program + u' ' + arguments.join(u' ');
        Result r;
        r.started = true;
        // arguments.value(1) is empty when fewer than two arguments are given, so such calls get
        // the default exit code 0.
        r.exitCode = exitCodes.value(arguments.value(1), 0);
        // Only failing calls carry output, so an error text seen in a test can be traced back to a
        // nonzero exit code.
        r.output = r.exitCode == 0 ? QString() : u"Failed to connect to bus"_s;
        return r;
    }
};

SiteSetup SetupAt(const QString& home, quint16 port)
{
    SiteSetup setup;
    setup.name = u"weather"_s;
    setup.friendlyName = u"qov"_s;
    setup.home = home;
    setup.webFolder = home + u"/Web/"_s;
    setup.defaultDoc = u"info.asp"_s;
    setup.program = QCoreApplication::applicationDirPath() + u"/weathersite"_s;
    setup.bind = u"127.0.0.1"_s;
    setup.port = port;
    return setup;
}

// Returns an empty array when the file cannot be opened, so a missing file reads like an empty
// one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The two service managers: the systemd user unit through a fake systemctl, and
// the detached process with the real site server.
class TestSiteHosts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unitWrittenEnabledStarted();
    void unitRemovedOnlyWhenOurs();
    void unitNotServingIsTakenDown();
    void unitOnAFullDiskStaysAsItWas();
    void managerNotAnswering();
    void processServesAndStops();
    void processFilesNotOurs();
};

void TestSiteHosts::initTestCase()
{
    SetResStringModule(u"lintvale"_s);
}

void TestSiteHosts::unitWrittenEnabledStarted()
{
    QTemporaryDir units;
    FakeRunner runner;
    QStringList probed;
    // The probe records which site it was asked about and reports success, so Create can finish.
    SystemdSiteHost host(runner, [&](const SiteSetup& s, QString&) { probed << s.name; return true; }, units.path());
    // The home path holds a space and a percent sign to exercise the quoting and escaping in
    // ExecStart.
    SiteSetup setup = SetupAt(u"/home/op/My Data/100%"_s, 8080);
    setup.program = u"/opt/corvane/bin/weathersite"_s;
    QString error;
    QVERIFY(host.Create(setup, error));
    // The reload comes before enable and restart, so systemd reads the newly written unit before
    // acting on it.
    QCOMPARE(runner.commands, QStringList({u"systemctl --user daemon-reload"_s,
                                           u"systemctl --user enable corvane-weather.service"_s,
                                           u"systemctl --user restart corvane-weather.service"_s}));
    // The probe is called exactly once, for the site being created.
    QCOMPARE(probed, QStringList{u"weather"_s});
    const QByteArray unit = ReadAll(units.filePath(u"corvane-weather.service"_s));
    QVERIFY(SystemdSiteHost::CarriesMarker(unit));
    QVERIFY(unit.contains("\nX-Corvane-Site=weather\n"));
    // Every word quoted; "%" doubled so that systemd expands nothing.
    QVERIFY(unit.contains("\nExecStart=\"/opt/corvane/bin/weathersite\" \"--home\" \"/home/op/My Data/100%%\" "
                          "\"--bind\" \"127.0.0.1\" \"--port\" \"8080\"\n"));
    QVERIFY(unit.contains("\nWantedBy=default.target\n"));
}

void TestSiteHosts::unitRemovedOnlyWhenOurs()
{
    QTemporaryDir units;
    FakeRunner runner;
    SystemdSiteHost host(runner, [](const SiteSetup&, QString&) { return true; }, units.path());
    const QString path = units.filePath(u"corvane-weather.service"_s);
    QString error;
    // Without a unit file there is nothing to remove, and systemctl is not called.
    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::NotFound);
    QVERIFY(runner.commands.isEmpty());

    // A unit of the same name that someone else wrote is neither stopped nor changed.
    const QByteArray foreign = "[Service]\nExecStart=/usr/bin/other\n";
    QVERIFY(WriteAll(path, foreign));
    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::NotOurs);
    QVERIFY(error.contains(u"corvane-weather.service"_s));
    // Create also refuses to overwrite the foreign unit, and the file keeps its exact bytes.
    QVERIFY(!host.Create(SetupAt(u"/tmp"_s, 8080), error));
    QCOMPARE(ReadAll(path), foreign);
    QVERIFY(runner.commands.isEmpty());

    QVERIFY(QFile::remove(path));
    // Once the foreign file is gone, Create writes its own unit; the commands from that call are
    // cleared so that only Remove's commands are compared.
    QVERIFY(host.Create(SetupAt(u"/tmp"_s, 8080), error));
    runner.commands.clear();
    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::Removed);
    // Stopping and disabling come before the reload, and the unit file is deleted as well.
    QCOMPARE(runner.commands, QStringList({u"systemctl --user disable --now corvane-weather.service"_s,
                                           u"systemctl --user daemon-reload"_s}));
    QVERIFY(!QFile::exists(path));
}

void TestSiteHosts::unitNotServingIsTakenDown()
{
    QTemporaryDir units;
    FakeRunner runner;
    // The probe fails and sets its own error text, which Create hands back unchanged.
    SystemdSiteHost host(runner, [](const SiteSetup&, QString& e) { e = u"silent"_s; return false; }, units.path());
    QString error;
    QVERIFY(!host.Create(SetupAt(u"/tmp"_s, 8080), error));
    QCOMPARE(error, u"silent"_s);
    // A unit that was started but does not serve is disabled and stopped, and its file is deleted.
    QVERIFY(runner.commands.contains(u"systemctl --user disable --now corvane-weather.service"_s));
    QVERIFY(!QFile::exists(units.filePath(u"corvane-weather.service"_s)));
}

void TestSiteHosts::unitOnAFullDiskStaysAsItWas()
{
    CORVANE_AS_ROOT(60000);
    FullDisk disk;
    QString error;
    // The old unit is the text Create would write for port 8080; the new setup asks for 9090, so a
    // successful write would change the file.
    const QByteArray old = SystemdSiteHost::UnitText(SetupAt(u"/tmp"_s, 8080));
    QVERIFY2(disk.Prepare({{u"corvane-weather.service"_s, old}}, &error), qPrintable(error));
    FakeRunner runner;
    SystemdSiteHost host(runner, [](const SiteSetup&, QString&) { return true; }, disk.Path());
    QVERIFY(!host.Create(SetupAt(u"/tmp"_s, 9090), error));
    // The error carries the system's message for the failed write.
    QVERIFY2(error.contains(u"No space left on device"_s), qPrintable(error));
    // Neither reloaded nor restarted on a unit that was not written.
    QVERIFY(runner.commands.isEmpty());
    // FullDisk reports no changed file and no leftover file, so the old unit survives byte for
    // byte.
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
}

void TestSiteHosts::managerNotAnswering()
{
    QTemporaryDir units;
    FakeRunner runner;
    // The key show-environment matches the second argument of the reachability call, so only that
    // call exits with code 1.
    runner.exitCodes.insert(u"show-environment"_s, 1);
    SystemdSiteHost host(runner, [](const SiteSetup&, QString&) { return true; }, units.path());
    QString error;
    QVERIFY(!host.Reachable(error));
    // The runner's output for the failing call ends up in the error text.
    QVERIFY(error.contains(u"Failed to connect to bus"_s));
}

void TestSiteHosts::processServesAndStops()
{
    WebCopyFixture fixture;
    QVERIFY(fixture.isValid());
    QTemporaryDir pids;
    // The probe waits up to 10000 ms for the real server to answer.
    ProcessSiteHost host(pids.path(), [](const SiteSetup& s, QString& e) { return WaitUntilServing(s, 10000, e); });
    // UnusedTcpPort supplies a port the server can take, so the run does not clash with other
    // listeners.
    const SiteSetup setup = SetupAt(fixture.home(), UnusedTcpPort());
    QVERIFY(QFile::exists(setup.program));
    QString error;
    QVERIFY2(host.Create(setup, error), qPrintable(error));
    const qint64 pid = host.RunningPid(u"weather"_s);
    QVERIFY(pid > 0);
    // The page text comes from the copied web tree.
    const HttpReply page = HttpGet(setup.port, "/weather/info.asp");
    QCOMPARE(page.status, 200);
    QVERIFY(page.text().contains(u"North field"_s));

    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::Removed);
    QCOMPARE(host.RunningPid(u"weather"_s), 0);
    QVERIFY(!QFile::exists(host.PidPath(u"weather"_s)));
    // Once the server process is gone, the request gets no HTTP status.
    QCOMPARE(HttpGet(setup.port, "/weather/info.asp").status, 0);
    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::NotFound);

    // A port that the server cannot take is a failed start, and nothing stays behind.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    // The shorter 1500 ms wait keeps the failing case quick; both hosts use the same pid
    // directory.
    ProcessSiteHost quick(pids.path(), [](const SiteSetup& s, QString& e) { return WaitUntilServing(s, 1500, e); });
    QVERIFY(!quick.Create(SetupAt(fixture.home(), taken.serverPort()), error));
    // No pid file remains, so the failed start left nothing behind.
    QVERIFY(!QFile::exists(host.PidPath(u"weather"_s)));
}

void TestSiteHosts::processFilesNotOurs()
{
    QTemporaryDir pids;
    ProcessSiteHost host(pids.path(), [](const SiteSetup&, QString&) { return true; });
    const QString path = host.PidPath(u"weather"_s);
    QString error;
    // A file without our marker is left alone.
    QVERIFY(WriteAll(path, QByteArray::number(::getpid()) + '\n'));
    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::NotOurs);
    QVERIFY(QFile::exists(path));
    // Create also refuses while a foreign file sits at the pid path.
    QVERIFY(!host.Create(SetupAt(u"/tmp"_s, 8080), error));

    // Our file naming a process that runs another program (here: this test) is
    // stale: the file goes, the process is not signalled.
    QVERIFY(WriteAll(path, "corvane-site weather\n" + QByteArray::number(::getpid()) + '\n'
                               + SetupAt(u"/tmp"_s, 8080).program.toUtf8() + '\n'));
    // A live pid is not enough to count as running: the file's third line names weathersite, while
    // this pid runs the test binary.
    QCOMPARE(host.RunningPid(u"weather"_s), 0);
    QCOMPARE(host.Remove(u"weather"_s, error), SiteHost::Removal::Removed);
    QVERIFY(!QFile::exists(path));
}

CORVANE_TEST(TestSiteHosts)
#include "tst_sitehosts.moc"
