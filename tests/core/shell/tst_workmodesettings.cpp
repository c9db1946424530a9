/*
 * Tests the decision made when the work-mode dialog's OK is pressed, and what carrying that
 * decision out does to a shell frame. Decide takes the dialog's mode, port text and address text,
 * together with the mode, port and address in force. It returns either an error, or which config
 * keys to write, which listener to stop and whether a restart notice is due. Apply acts on that
 * result. The last two tests check it through a ProgramConfig in a temporary folder and a host
 * that is really listening.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"

#include "core/acquisition/workmode/HostModeThread.h"
#include "core/common/IniFile.h"
#include "core/common/ProgramConfig.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/WorkModeSettings.h"

#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace WorkModeSettings;

using Error = Decision::Error;
// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need in order
// to carry Error values through the data table.
Q_DECLARE_METATYPE(WorkModeSettings::Decision::Error)

// What OK of the work-mode dialog decides, and what carrying it out writes and closes.
class TestWorkModeSettings : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void addresses_data();
    void addresses();
    void applyWritesOnlyWhatTheModeOwns();
    void newPortEndsListening();
};

// Each row is read against the state that decide() fixes as in force: the mode from inForceMode,
// port 60000 and address 10.0.0.5. Acquisition writes nothing, host writes the port, and client
// writes both port and address. A listener stops only when a setting of its own mode changes; for
// example, client port 6000 against 60000 stops the client. A restart notice is due whenever the
// chosen mode differs from the one in force.
void TestWorkModeSettings::decide_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("inForceMode");
    QTest::addColumn<Error>("error");
    QTest::addColumn<bool>("writePort");
    QTest::addColumn<bool>("writeIp");
    QTest::addColumn<bool>("stopHost");
    QTest::addColumn<bool>("stopClient");
    QTest::addColumn<bool>("restart");

    // In force: port 60000, address 10.0.0.5.
    QTest::newRow("acquisition, bad fields ignored") << 1 << u"abc"_s << u"x"_s << 1 << Error::None << false << false
                                                      << false << false << false;
    QTest::newRow("acquisition from client") << 1 << u"1"_s << u"10.0.0.5"_s << 3 << Error::None << false << false
                                             << false << false << true;
    QTest::newRow("host same port") << 2 << u"60000"_s << u"1.2.3.4"_s << 2 << Error::None << true << false << false
                                    << false << false;
    QTest::newRow("host new port") << 2 << u"60001"_s << u""_s << 2 << Error::None << true << false << true << false
                                   << false;
    QTest::newRow("host from acquisition") << 2 << u"60000"_s << u""_s << 1 << Error::None << true << false << false
                                           << false << true;
    QTest::newRow("client unchanged") << 3 << u"60000"_s << u"10.0.0.5"_s << 3 << Error::None << true << true
                                      << false << false << false;
    QTest::newRow("client new port") << 3 << u"6000"_s << u"10.0.0.5"_s << 3 << Error::None << true << true << false
                                     << true << false;
    QTest::newRow("client new address") << 3 << u"60000"_s << u"station.local"_s << 3 << Error::None << true << true
                                        << false << true << false;
    QTest::newRow("client from acquisition") << 3 << u"60000"_s << u"10.0.0.6"_s << 1 << Error::None << true << true
                                             << false << true << true;
    // Ports from 1 to 65535 are accepted. Empty, 0, 65536 and a sign give Error::Port, and an
    // empty address or one with an octet over 255 gives Error::Address.
    QTest::newRow("empty port") << 2 << u""_s << u""_s << 2 << Error::Port << false << false << false << false
                                << false;
    QTest::newRow("port 0") << 3 << u"0"_s << u"10.0.0.5"_s << 3 << Error::Port << false << false << false << false
                            << false;
    QTest::newRow("port 65536") << 2 << u"65536"_s << u""_s << 2 << Error::Port << false << false << false << false
                                << false;
    QTest::newRow("port 65535") << 2 << u"65535"_s << u""_s << 2 << Error::None << true << false << true << false
                                << false;
    QTest::newRow("port sign") << 2 << u"-1"_s << u""_s << 2 << Error::Port << false << false << false << false
                               << false;
    QTest::newRow("bad address") << 3 << u"60000"_s << u"10.0.0.256"_s << 3 << Error::Address << false << false
                                 << false << false << false;
    QTest::newRow("empty address") << 3 << u"60000"_s << u""_s << 3 << Error::Address << false << false << false
                                   << false << false;
}

void TestWorkModeSettings::decide()
{
    QFETCH(int, mode);
    QFETCH(QString, port);
    QFETCH(QString, ip);
    QFETCH(int, inForceMode);
    QFETCH(Error, error);
    QFETCH(bool, writePort);
    QFETCH(bool, writeIp);
    QFETCH(bool, stopHost);
    QFETCH(bool, stopClient);
    QFETCH(bool, restart);

    // The two brace lists fill the dialog input and the in-force state; only the in-force mode
    // varies between rows.
    const Decision d = Decide({mode, port, ip}, {inForceMode, 60000, u"10.0.0.5"_s});
    QCOMPARE(d.error, error);
    // A decision with an error carries nothing else to check, so the row ends here.
    if (error != Error::None)
        return;
    QCOMPARE(d.newMode, mode);
    QCOMPARE(d.writePort, writePort);
    QCOMPARE(d.writeIp, writeIp);
    QCOMPARE(d.stopHost, stopHost);
    QCOMPARE(d.stopClient, stopClient);
    QCOMPARE(d.restartMessage, restart);
    // The port is compared only where it is written: an acquisition row may hold text such as
    // "abc" that does not parse.
    if (writePort)
        QCOMPARE(d.port, port.toInt());
    if (writeIp)
        QCOMPARE(d.ip, ip);
}

// The rows pin both checks. A host is a four-octet IPv4 or a name such as db-1.example.org. A
// leading hyphen, a space, a semicolon, an empty string or an octet of 300 fail both checks. A
// trailing :port passes only the server check, and not with port 0.
void TestWorkModeSettings::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("server");
    QTest::newRow("ipv4") << u"192.168.1.20"_s << true << true;
    QTest::newRow("ipv4 octet too big") << u"192.168.1.300"_s << false << false;
    QTest::newRow("three octets") << u"192.168.1"_s << false << false;
    QTest::newRow("name") << u"db-1.example.org"_s << true << true;
    QTest::newRow("localhost") << u"localhost"_s << true << true;
    QTest::newRow("leading hyphen") << u"-db"_s << false << false;
    QTest::newRow("space") << u"db host"_s << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("with port") << u"10.0.0.1:5433"_s << false << true;
    QTest::newRow("with port 0") << u"10.0.0.1:0"_s << false << false;
    QTest::newRow("name with port") << u"db:65535"_s << false << true;
    QTest::newRow("injection") << u"h;host=evil"_s << false << false;
}

void TestWorkModeSettings::addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, host);
    QFETCH(bool, server);
    QCOMPARE(IsHostAddress(text), host);
    QCOMPARE(IsServerAddress(text), server);
}

// This ProgramConfig and the frame use the same temporary folder, so config's getters show what
// Apply stored. The frame starts in acquisition with the same port and address as the file.
void TestWorkModeSettings::applyWritesOnlyWhatTheModeOwns()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    RecordingMessageBox boxes;
    ProgramConfig config(app.folder());
    config.SetWorkModeIp(u"10.0.0.5"_s);
    config.SetWorkModePort(60000);
    MainFrameState hub(app.folder(), app.log());
    ShellFrameState frame(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), app.folder(), app.log());
    frame.SetWorkModeSettings(1, 60000, u"10.0.0.5"_s);

    // Host mode: port written, the address key keeps its old value.
    Apply(Decide({2, u"61000"_s, u"9.9.9.9"_s}, {1, 60000, u"10.0.0.5"_s}), frame);
    QCOMPARE(config.WorkMode(), 2);
    QCOMPARE(config.WorkModePort(), 61000);
    QCOMPARE(config.WorkModeIp(), u"10.0.0.5"_s);
    // The mode in force stays until the next start; the port is in force at once.
    QCOMPARE(frame.WorkMode(), 1);
    QCOMPARE(frame.WorkModePort(), 61000);

    // Acquisition: only the mode.
    Apply(Decide({1, u"1"_s, u"1.1.1.1"_s}, {1, 61000, u"10.0.0.5"_s}), frame);
    QCOMPARE(config.WorkMode(), 1);
    QCOMPARE(config.WorkModePort(), 61000);

    // Client: port and address.
    Apply(Decide({3, u"62000"_s, u"host.example"_s}, {1, 61000, u"10.0.0.5"_s}), frame);
    QCOMPARE(config.WorkMode(), 3);
    QCOMPARE(config.WorkModePort(), 62000);
    QCOMPARE(config.WorkModeIp(), u"host.example"_s);
    QCOMPARE(frame.WorkModeIp(), u"host.example"_s);

    // An invalid field writes nothing.
    Apply(Decide({3, u"99999"_s, u"h"_s}, {1, 62000, u"host.example"_s}), frame);
    QCOMPARE(config.WorkModePort(), 62000);
}

// Apply must stop a running host when its port changes and leave it running otherwise, so the host
// has to really listen on a free loopback port.
void TestWorkModeSettings::newPortEndsListening()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    RecordingMessageBox boxes;
    MainFrameState hub(app.folder(), app.log());
    ShellFrameState frame(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), app.folder(), app.log());
    // A free port of the moment for the host to listen on.
    int port = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of
        // this block, so the frame's host can bind the same number.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    frame.SetWorkModeSettings(2, port, u"127.0.0.1"_s);
    frame.OnStartServer();
    QVERIFY(frame.HostRunning());

    // The same port closes nothing.
    Apply(Decide({2, QString::number(port), QString()}, {2, port, u"127.0.0.1"_s}), frame);
    QVERIFY(frame.HostRunning());

    // Picks a different port that stays within 1 to 65535: 65535 gives 65534, and any other port p
    // gives p + 1.
    const int other = port == 65535 ? port - 1 : port + 1;
    Apply(Decide({2, QString::number(other), QString()}, {2, port, u"127.0.0.1"_s}), frame);
    QVERIFY(!frame.HostRunning());
    QCOMPARE(frame.WorkModePort(), other);
}

CORVANE_TEST(TestWorkModeSettings)
#include "tst_workmodesettings.moc"
