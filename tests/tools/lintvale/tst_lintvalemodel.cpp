/*
 * Tests LintvaleModel's start and stop against FakeSiteHost, its reading of the SaveWeb flag, and
 * how the Web settings become a site setup. Each case checks the order of host calls the fake
 * records, the SaveWeb value left in the control ini file, which of Start and Stop is enabled, and
 * the boxes RecordingMessageBox caught. Start must check that the manager is reachable, remove any
 * old site, then create. Any failure leaves SaveWeb at 0, while a failed Stop leaves it at 1. The
 * interface list passed to the model decides the host part of the URL.
 */
#include "FakeSiteHost.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "tools/lintvale/LintvaleModel.h"
#include "tools/lintvale/Moddef.h"

#include "core/common/IniFile.h"
#include "core/common/ResStrings.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The tool's start and stop against a fake service manager, and its settings.
class TestLintvaleModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveWebDecidesButton_data();
    void saveWebDecidesButton();
    void startPublishes();
    void secondStartRemovesFirst();
    void failedStart_data();
    void failedStart();
    void stop();
    void failedStop_data();
    void failedStop();
    void settings_data();
    void settings();

private:
    static QString Program();
    static QString SaveWebInFile(const ProgramFolder& folder);
};

void TestLintvaleModel::initTestCase()
{
    SetResStringModule(u"lintvale"_s);
    Session::Set(Session::WithLanguage(0));
}

QString TestLintvaleModel::Program()
{
    // Any executable file stands for the site server here.
    return QCoreApplication::applicationFilePath();
}

QString TestLintvaleModel::SaveWebInFile(const ProgramFolder& folder)
{
    // The "<absent>" default tells a missing key apart from a written "0", so the tests prove that
    // failures write 0 explicitly.
    return IniFile(Moddef::ControlIniPath(folder)).ReadString(u"Set", u"SaveWeb", u"<absent>"_s);
}

void TestLintvaleModel::saveWebDecidesButton_data()
{
    QTest::addColumn<QString>("file");   // control.ini text; empty: no file
    QTest::addColumn<bool>("stopEnabled");
    // An empty file column means no control.ini is written at all.
    QTest::newRow("no file") << u""_s << false;
    QTest::newRow("1") << u"[Set]\r\nSaveWeb=1\r\n"_s << true;
    QTest::newRow("0") << u"[Set]\r\nSaveWeb=0\r\n"_s << false;
    QTest::newRow("empty") << u"[Set]\r\nSaveWeb=\r\n"_s << false;
    // Section and key match regardless of case, the value is trimmed, and any nonzero number
    // counts as published.
    QTest::newRow("other number") << u"[set]\r\nsaveweb= 2 \r\n"_s << true;
    QTest::newRow("truth word") << u"[Set]\r\nSaveWeb=True\r\n"_s << true;
    QTest::newRow("other word") << u"[Set]\r\nSaveWeb=maybe\r\n"_s << false;
}

void TestLintvaleModel::saveWebDecidesButton()
{
    QFETCH(QString, file);
    QFETCH(bool, stopEnabled);
    TempAppDir dir;
    QVERIFY(dir.isValid());
    if (!file.isEmpty()) {
        QFile f(Moddef::ControlIniPath(dir.folder()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8());
    }
    FakeSiteHost host;
    LintvaleModel model(host, dir.folder(), Program());
    model.Load();
    QCOMPARE(model.StopEnabled(), stopEnabled);
    QCOMPARE(model.StartEnabled(), !stopEnabled);
    // Load only reads the file and does not contact the host.
    QVERIFY(host.calls.isEmpty());
}

void TestLintvaleModel::startPublishes()
{
    TempAppDir dir;
    RecordingMessageBox boxes;
    FakeSiteHost host;
    LintvaleModel model(host, dir.folder(), Program());
    model.Load();
    QVERIFY(model.Start());
    // Start removes before it creates, even in a fresh folder, so a leftover site never blocks
    // creation.
    QCOMPARE(host.calls, QStringList({u"reachable"_s, u"remove weather"_s, u"create weather"_s}));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(SaveWebInFile(dir.folder()), u"1"_s);
    QVERIFY(model.StopEnabled());
    QVERIFY(!model.StartEnabled());
    QCOMPARE(host.lastSpec.friendlyName, u"qov"_s);
    QCOMPARE(host.lastSpec.defaultDoc, u"info.asp"_s);
    QCOMPARE(host.lastSpec.home, dir.path());
    QCOMPARE(host.lastSpec.port, quint16(8080));
    QCOMPARE(host.lastSpec.Arguments(), QStringList({u"--home"_s, dir.path(), u"--bind"_s, u"0.0.0.0"_s,
                                                     u"--port"_s, u"8080"_s}));

    // The state survives a new run of the tool.
    LintvaleModel again(host, dir.folder(), Program());
    again.Load();
    QVERIFY(again.StopEnabled());
}

namespace {

// A program folder in which the site has been published through a fake manager.
struct Published
{
    // Members are built in declaration order, so the folder, box recorder and host exist before
    // the model, and Start runs last in the initializer of started.
    TempAppDir dir;
    RecordingMessageBox boxes;
    FakeSiteHost host;
    LintvaleModel model{host, dir.folder(), QCoreApplication::applicationFilePath()};
    bool started = model.Start();
};

} // namespace

void TestLintvaleModel::secondStartRemovesFirst()
{
    Published p;
    QVERIFY(p.started);
    // The structured binding gives the members short names. The host's call list is then cleared
    // so only the second start's calls are compared.
    auto& [dir, boxes, host, model, started] = p;
    host.calls.clear();
    // The fake refuses to create over an existing site, so this start only
    // succeeds because the old site went first.
    QVERIFY(model.Start());
    QCOMPARE(host.calls, QStringList({u"reachable"_s, u"remove weather"_s, u"create weather"_s}));
    QCOMPARE(host.sites, QStringList({u"weather"_s}));
    QCOMPARE(boxes.count(), 0);
}

void TestLintvaleModel::failedStart_data()
{
    // Each failure number sets one of the fake's switches or points the model at a program path
    // that does not exist.
    QTest::addColumn<int>("failure");   // 0 manager, 1 program, 2 create, 3 foreign site
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("texts");   // parts of the boxes' texts, in order
    QTest::newRow("manager does not answer") << 0 << QStringList{u"reachable"_s}
                                             << QStringList{u"服务管理器没有响应"_s, u"网站服务"_s};
    // A missing program is found after the reachability check and before any remove, so the call
    // list stops at reachable.
    QTest::newRow("no site program") << 1 << QStringList{u"reachable"_s}
                                     << QStringList{u"找不到网站服务程序"_s, u"网站服务"_s};
    QTest::newRow("create fails") << 2 << QStringList{u"reachable"_s, u"remove weather"_s, u"create weather"_s}
                                  << QStringList{u"cannot create"_s};
    // A foreign site stops the start at remove, and Create is never called.
    QTest::newRow("a site not ours") << 3 << QStringList{u"reachable"_s, u"remove weather"_s}
                                     << QStringList{u"foreign"_s};
}

void TestLintvaleModel::failedStart()
{
    QFETCH(int, failure);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, texts);
    TempAppDir dir;
    RecordingMessageBox boxes;
    FakeSiteHost host;
    host.reachable = failure != 0;
    host.createFails = failure == 2;
    host.foreignSite = failure == 3;
    LintvaleModel model(host, dir.folder(), failure == 1 ? dir.filePath(u"no-such-program") : Program());
    model.Load();
    QVERIFY(!model.Start());
    QCOMPARE(host.calls, calls);
    // Reported as a failure, and the state says so.
    QCOMPARE(SaveWebInFile(dir.folder()), u"0"_s);
    QVERIFY(model.StartEnabled());
    QVERIFY(!model.StopEnabled());
    const QList<RecordingMessageBox::Box> shown = boxes.boxes();
    QCOMPARE(shown.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY2(shown[i].text.contains(texts[i]) || shown[i].caption.contains(texts[i]), qPrintable(shown[i].text));
    // The last box of every failed start carries the browser-access warning with a warning icon.
    QVERIFY(shown.last().text.contains(u"气象数据将不能通过浏览器访问！"_s));
    QCOMPARE(shown.last().type, MB_OK | MB_ICONWARNING);
}

void TestLintvaleModel::stop()
{
    Published p;
    QVERIFY(p.started);
    auto& [dir, boxes, host, model, started] = p;
    host.calls.clear();
    QVERIFY(model.Stop());
    // Stop checks reachability and removes the site without creating anything, then reports with
    // an information box.
    QCOMPARE(host.calls, QStringList({u"reachable"_s, u"remove weather"_s}));
    QVERIFY(host.sites.isEmpty());
    QCOMPARE(SaveWebInFile(dir.folder()), u"0"_s);
    QVERIFY(model.StartEnabled());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, u"Web服务已经停止！"_s);
    QCOMPARE(boxes.last().caption, u"Web服务"_s);
    QCOMPARE(boxes.last().type, MB_OK | MB_ICONINFORMATION);
}

void TestLintvaleModel::failedStop_data()
{
    // Both rows set foreignSite: one fails at reachable and the other at remove, which answers
    // NotOurs.
    QTest::addColumn<bool>("reachable");
    QTest::newRow("manager does not answer") << false;
    QTest::newRow("a site not ours") << true;
}

void TestLintvaleModel::failedStop()
{
    QFETCH(bool, reachable);
    TempAppDir dir;
    QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Set", u"SaveWeb", u"1"_s));
    RecordingMessageBox boxes;
    FakeSiteHost host;
    host.reachable = reachable;
    host.foreignSite = true;
    LintvaleModel model(host, dir.folder(), Program());
    model.Load();
    QVERIFY(!model.Stop());
    // The site may still run: the state keeps saying so, and stop stays available.
    QCOMPARE(SaveWebInFile(dir.folder()), u"1"_s);
    QVERIFY(model.StopEnabled());
    // The failure box starts with the operation-failed text, whichever step failed.
    QVERIFY(boxes.last().text.startsWith(u"操作失败！"_s));
    QCOMPARE(boxes.last().type, MB_OK | MB_ICONWARNING);
}

void TestLintvaleModel::settings_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("bind");
    QTest::addColumn<quint16>("expectedPort");
    QTest::addColumn<QString>("expectedBind");
    QTest::addColumn<QString>("url");
    QTest::newRow("defaults") << u""_s << u""_s << quint16(8080) << u"0.0.0.0"_s
                              << u"http://192.168.1.20:8080/weather/info.asp"_s;
    // On port 80 the URL leaves the port out.
    QTest::newRow("port 80 has no port in the address") << u"80"_s << u""_s << quint16(80) << u"0.0.0.0"_s
                                                        << u"http://192.168.1.20/weather/info.asp"_s;
    // A specific bind address is used as the URL host.
    QTest::newRow("bound to loopback") << u"9000"_s << u"127.0.0.1"_s << quint16(9000) << u"127.0.0.1"_s
                                       << u"http://127.0.0.1:9000/weather/info.asp"_s;
    // An out-of-range port and a non-address bind each fall back to their defaults on their own.
    QTest::newRow("bad values fall back") << u"70000"_s << u"not an address"_s << quint16(8080) << u"0.0.0.0"_s
                                          << u"http://192.168.1.20:8080/weather/info.asp"_s;
    QTest::newRow("word as port") << u"http"_s << u"10.0.0.5"_s << quint16(8080) << u"10.0.0.5"_s
                                  << u"http://10.0.0.5:8080/weather/info.asp"_s;
}

void TestLintvaleModel::settings()
{
    QFETCH(QString, port);
    QFETCH(QString, bind);
    QFETCH(quint16, expectedPort);
    QFETCH(QString, expectedBind);
    QFETCH(QString, url);
    TempAppDir dir;
    if (!port.isEmpty())
        QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Web", u"Port", port));
    if (!bind.isEmpty())
        QVERIFY(Moddef::WriteIniValue(dir.folder(), u"Web", u"Bind", bind));
    FakeSiteHost host;
    LintvaleModel model(host, dir.folder(), Program(), [] {
        // The two entries differ only in the third field, and only the eth0 entry supplies the URL
        // host when binding to every address.
        return QList<NetInterfaceInfo>{{u"lo"_s, true, true, {u"127.0.0.1"_s}},
                                       {u"eth0"_s, true, false, {u"192.168.1.20"_s}}};
    });
    QCOMPARE(model.Setup().port, expectedPort);
    QCOMPARE(model.Setup().bind, expectedBind);
    QCOMPARE(model.Url(), url);
    // The bind text names both the port and the bind address actually used.
    QVERIFY(model.BindText().contains(QString::number(expectedPort)));
    QVERIFY(model.BindText().contains(expectedBind));
}

CORVANE_TEST(TestLintvaleModel)
#include "tst_lintvalemodel.moc"
