#include "FakeSiteHost.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "tools/lintvale/LintvaleIds.h"

#include "../weathersite/WebCopyFixture.h"

#include "tools/lintvale/FrmMain.h"
#include "tools/lintvale/LinuxSiteHost.h"
#include "tools/lintvale/LintvaleModel.h"
#include "tools/lintvale/Moddef.h"

#include "core/common/ResStrings.h"
#include "ui/GuiMessageBox.h"

#include "channels/UnusedTcpPort.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QList<NetInterfaceInfo> Interfaces()
{
    return {{u"eth0"_s, true, false, {u"192.168.1.20"_s}}};
}

bool SaveScreenshot(QWidget* widget, const QString& name)
{
    // cleanPath resolves the "..", so the folder sits beside the build output directory.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../screenshots"_s);
    QDir().mkpath(folder);
    const QImage image = widget->grab().toImage();
    // Fails when the grab gives a null image as well as when saving fails.
    return !image.isNull() && image.save(folder + u"/lintvale_"_s + name + u".png"_s);
}

} // namespace

// The tool's windows: what a person clicks, against a fake service manager;
// pictures of every window and message in both languages.
class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void buttonsFollowState();
    void startShowsAddress();
    void failedStartShowsNoAddress();
    void stopAndBrowse();
    void publishedForReal();
    void showsWhetherTheSiteAnswers();
    void screenshots_data();
    void screenshots();
};

void TestFrmMain::initTestCase()
{
    // Makes LoadResString and the window texts come from the lintvale string module.
    SetResStringModule(u"lintvale"_s);
}

void TestFrmMain::cleanup()
{
    // Every case starts in language 0, whatever the case before it selected.
    Session::Set(Session::WithLanguage(0));
}

void TestFrmMain::buttonsFollowState()
{
    TempAppDir dir;
    // SaveWeb=1 marks the site as published, so the window opens with Start disabled and both Stop
    // and the browse button enabled.
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Set", u"SaveWeb", u"1"_s));
    FakeSiteHost host;
    LintvaleModel model(host, dir.folder(), QCoreApplication::applicationFilePath(), Interfaces);
    FrmMain window(model, [](const QString&) { return true; });
    QVERIFY(!window.Command1()->isEnabled());
    QVERIFY(window.Command2()->isEnabled());
    QVERIFY(window.Command3()->isEnabled());
    QCOMPARE(window.Command1()->text(), u"启动Web服务"_s);
    QCOMPARE(window.windowTitle(), u"Web服务"_s);
}

void TestFrmMain::startShowsAddress()
{
    TempAppDir dir;
    RecordingMessageBox boxes;
    FakeSiteHost host;
    LintvaleModel model(host, dir.folder(), QCoreApplication::applicationFilePath(), Interfaces);
    QStringList opened;
    FrmMain window(model, [&opened](const QString& url) { opened << url; return true; });
    window.show();
    QVERIFY(window.Command1()->isEnabled());
    // With no SaveWeb in a fresh folder, Start is offered. The click publishes through the host,
    // swaps the buttons and opens the address window.
    QTest::mouseClick(window.Command1(), Qt::LeftButton);
    QVERIFY(!window.Command1()->isEnabled());
    QVERIFY(window.Command2()->isEnabled());
    FrmWebAddress* address = window.AddressWindow();
    QVERIFY(address);
    QVERIFY(address->isVisible());
    QCOMPARE(address->windowTitle(), u"Web服务已经启动"_s);
    // The default port 8080 appears in the URL because the folder holds no Web settings.
    QCOMPARE(address->Text1()->text(), u"http://192.168.1.20:8080/weather/info.asp"_s);
    QVERIFY(address->Text1()->isReadOnly());
    // Command2 of the address window passes the URL to the opener lambda.
    QTest::mouseClick(address->Command2(), Qt::LeftButton);
    QCOMPARE(opened, QStringList{u"http://192.168.1.20:8080/weather/info.asp"_s});
    QTest::mouseClick(address->Command1(), Qt::LeftButton);
    // The address window goes away only after the click has been processed, so the check is
    // polled.
    QTRY_VERIFY(!window.AddressWindow());
    QCOMPARE(boxes.count(), 0);
}

void TestFrmMain::failedStartShowsNoAddress()
{
    TempAppDir dir;
    RecordingMessageBox boxes;
    FakeSiteHost host;
    // When Create fails, no address window opens, Start stays enabled and exactly one box reports
    // the failure.
    host.createFails = true;
    LintvaleModel model(host, dir.folder(), QCoreApplication::applicationFilePath(), Interfaces);
    FrmMain window(model, [](const QString&) { return true; });
    QTest::mouseClick(window.Command1(), Qt::LeftButton);
    QVERIFY(!window.AddressWindow());
    QVERIFY(window.Command1()->isEnabled());
    QVERIFY(!window.Command2()->isEnabled());
    QCOMPARE(boxes.count(), 1);
}

void TestFrmMain::stopAndBrowse()
{
    TempAppDir dir;
    RecordingMessageBox boxes;
    FakeSiteHost host;
    // The host already holds the site, so Stop has something to remove.
    host.sites << u"weather"_s;
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Set", u"SaveWeb", u"1"_s));
    LintvaleModel model(host, dir.folder(), QCoreApplication::applicationFilePath(), Interfaces);
    FrmMain window(model, [](const QString&) { return true; });
    QTest::mouseClick(window.Command2(), Qt::LeftButton);
    QVERIFY(host.sites.isEmpty());
    QVERIFY(window.Command1()->isEnabled());
    QVERIFY(!window.Command2()->isEnabled());
    QCOMPARE(boxes.last().text, u"Web服务已经停止！"_s);

    // The browse button opens the address window even while stopped, with a title of its own and
    // the same URL.
    QTest::mouseClick(window.Command3(), Qt::LeftButton);
    QVERIFY(window.AddressWindow());
    QCOMPARE(window.AddressWindow()->windowTitle(), u"浏览器访问地址"_s);
    QCOMPARE(window.AddressWindow()->Text1()->text(), u"http://192.168.1.20:8080/weather/info.asp"_s);
}

// The whole road with the real site server: where no user service manager
// answers, the start runs it as a process, the shown address serves the
// stations, a new run of the tool knows it is published, and the stop ends it.
void TestFrmMain::publishedForReal()
{
    WebCopyFixture fixture;
    QVERIFY(fixture.isValid());
    const quint16 port = UnusedTcpPort();
    // Loopback and an unused port keep the real server off the network and away from other tests.
    QVERIFY(Moddef::WriteIniValue(fixture.folder(), u"Web", u"Bind", u"127.0.0.1"_s));
    QVERIFY(Moddef::WriteIniValue(fixture.folder(), u"Web", u"Port", QString::number(port)));
    RecordingMessageBox boxes;

    // Every command run through this runner returns exit code 1 with a bus connection error, so
    // the systemd host cannot reach a user manager.
    class NoUserManager : public CommandRunner
    {
    public:
        Result Run(const QString&, const QStringList&) override { return {true, 1, u"Failed to connect to bus"_s}; }
    } runner;
    // Both hosts use the same probe, which calls WaitUntilServing with 10000 as its limit.
    const auto probe = [](const SiteSetup& setup, QString& error) { return WaitUntilServing(setup, 10000, error); };
    SystemdSiteHost systemd(runner, probe, fixture.home() + u"/units"_s);
    ProcessSiteHost process(fixture.home() + u"/Web"_s, probe);
    LinuxSiteHost host(systemd, process);
    const QString server = QCoreApplication::applicationDirPath() + u"/weathersite"_s;
    {
        LintvaleModel model(host, fixture.folder(), server);
        FrmMain window(model, [](const QString&) { return true; });
        QTest::mouseClick(window.Command1(), Qt::LeftButton);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(window.AddressWindow());
        const QString url = window.AddressWindow()->Text1()->text();
        QCOMPARE(url, u"http://127.0.0.1:"_s + QString::number(port) + u"/weather/info.asp"_s);
        // A real HTTP request shows the started process serves the fixture's station page.
        const HttpReply page = HttpGet(port, "/weather/info.asp");
        QCOMPARE(page.status, 200);
        QVERIFY(page.text().contains(u"North field"_s));
        QVERIFY(process.RunningPid(u"weather"_s) > 0);
    }
    LintvaleModel model(host, fixture.folder(), server);
    FrmMain again(model, [](const QString&) { return true; });
    QVERIFY(again.Command2()->isEnabled());
    // The host line names the process host's pid file, which shows that this run found the
    // process-based site.
    QVERIFY(again.HostLine().contains(process.PidPath(u"weather"_s)));
    QTest::mouseClick(again.Command2(), Qt::LeftButton);
    QCOMPARE(boxes.last().text, u"Web服务已经停止！"_s);
    QCOMPARE(process.RunningPid(u"weather"_s), 0);
    // Once the process has ended, the request gets status 0 rather than a page.
    QCOMPARE(HttpGet(port, "/weather/info.asp").status, 0);
    QVERIFY(again.Command1()->isEnabled());
}

// The site runs apart from the tool: the window shows what answers on the
// site's port, not what it last did itself.
void TestFrmMain::showsWhetherTheSiteAnswers()
{
    TempAppDir dir;
    RecordingMessageBox boxes;
    const quint16 port = UnusedTcpPort();
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Web", u"Bind", u"127.0.0.1"_s));
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Web", u"Port", QString::number(port)));
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Set", u"SaveWeb", u"1"_s)); // set up, then the process died
    FakeSiteHost host;
    host.sites << u"weather"_s;
    LintvaleModel model(host, dir.folder(), QCoreApplication::applicationFilePath(), Interfaces);
    FrmMain window(model, [](const QString&) { return true; });
    // A 50 ms check interval lets the polled state line follow the port quickly.
    window.SetCheckInterval(50);
    // The settings say published but nothing listens yet, so the first state is set up but not
    // running.
    const QString notRunning = LoadResString(LintvaleIds::kStrSetUpNotRunning).arg(u"127.0.0.1"_s).arg(port);
    QTRY_COMPARE(window.StateLine(), notRunning);
    QVERIFY(window.Command1()->isEnabled());
    QVERIFY(window.Command2()->isEnabled());

    // A server on the port: ours only when it says so.
    QByteArray serverName = "corvane-weathersite";
    QTcpServer site;
    QVERIFY(site.listen(QHostAddress::LocalHost, port));
    connect(&site, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = site.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [s, &serverName] {
                s->readAll();
                // Each reply is an empty 200 answer whose Server header carries serverName. The
                // window counts the site as running only when that header names
                // corvane-weathersite.
                s->write("HTTP/1.1 200 OK\r\nServer: " + serverName + "\r\nContent-Length: 0\r\n\r\n");
                // Closing after each reply makes every check open a new connection and read the
                // current name.
                s->disconnectFromHost();
            });
            // Each accepted socket deletes itself once disconnected, so repeated checks do not
            // pile up sockets.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    QTRY_COMPARE(window.StateLine(), LoadResString(LintvaleIds::kStrListening).arg(u"127.0.0.1"_s).arg(port));
    QVERIFY(!window.Command1()->isEnabled());
    QVERIFY(window.Command2()->isEnabled());
    // With a foreign server name the port still answers, but the state becomes other-answers and
    // Start is enabled again.
    serverName = "nginx";
    QTRY_COMPARE(window.StateLine(), LoadResString(LintvaleIds::kStrOtherAnswers).arg(u"127.0.0.1"_s).arg(port));
    QVERIFY(window.Command1()->isEnabled());
    site.close();
    QTRY_COMPARE(window.StateLine(), notRunning);

    // Taken down: not set up, not running, Start offered.
    QTest::mouseClick(window.Command2(), Qt::LeftButton);
    // Stop updates the state line right away, so no polling is needed.
    QCOMPARE(window.StateLine(), LoadResString(LintvaleIds::kStrNotRunning).arg(u"127.0.0.1"_s).arg(port));
    QVERIFY(window.Command1()->isEnabled());
    QVERIFY(!window.Command2()->isEnabled());
}

void TestFrmMain::screenshots_data()
{
    // 0 selects Chinese and 1 English; the suffix of each file name follows the language.
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestFrmMain::screenshots()
{
    QFETCH(int, language);
    // The scope applies the row's language while the windows and strings below are built.
    const Session::Scope session(Session::WithLanguage(language));
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    TempAppDir dir;
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Web", u"Port", QString::number(UnusedTcpPort())));
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Set", u"SaveWeb", u"1"_s));
    FakeSiteHost host;
    LintvaleModel model(host, dir.folder(), QCoreApplication::applicationFilePath(), Interfaces);
    FrmMain window(model, [](const QString&) { return true; });
    window.show();
    // The configured port is unused, so the check finds the site set up but not running and
    // enables Start after its first poll.
    QTRY_VERIFY(window.Command1()->isEnabled()); // set up, found not running
    QVERIFY(SaveScreenshot(&window, u"main"_s + suffix));

    // The start and address windows are built directly from the model's URL, so they can be
    // pictured without clicking through the main window.
    FrmLintvale started(model.Url(), [](const QString&) { return true; });
    started.show();
    QVERIFY(SaveScreenshot(&started, u"started"_s + suffix));
    FrmWebUrlPro browse(model.Url(), [](const QString&) { return true; });
    browse.show();
    QVERIFY(SaveScreenshot(&browse, u"address"_s + suffix));

    // Each entry gives a file name, the box text, its caption and the MB_* flags passed to
    // GuiMessageBox::CreateBox.
    const struct {
        QString name;
        QString text;
        QString caption;
        unsigned type;
    } boxes[] = {
        {u"box_startfailed"_s, LoadResString(LintvaleIds::kStrServiceMissing) + u'\n' + LoadResString(LintvaleIds::kStrNoBrowserAccess) + u'\n' + LoadResString(LintvaleIds::kStrEndedAtStart),
         LoadResString(LintvaleIds::kStrServiceError), MB_OK | MB_ICONWARNING},
        {u"box_stopped"_s, LoadResString(LintvaleIds::kStrServiceStopped), LoadResString(LintvaleIds::kStrWebService), MB_OK | MB_ICONINFORMATION},
        {u"box_nomanager"_s, LoadResString(LintvaleIds::kStrNoServiceManager).arg(u"Failed to connect to bus"_s), LoadResString(LintvaleIds::kStrManagerErrorCaption),
         MB_OK | MB_ICONERROR},
    };
    for (const auto& b : boxes) {
        std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(b.text, b.caption, b.type));
        box->show();
        QVERIFY(SaveScreenshot(box.get(), b.name + suffix));
    }
}

CORVANE_TEST(TestFrmMain)
#include "tst_frmmain.moc"
