/*
 * Checks the Hovrand tool at three levels: the HovrandData helpers that parse hex text and format
 * log lines, the HovrandTerminal serving TCP and UDP through real loopback sockets, and the
 * Hovrand form driven through its widgets. Each case creates a RecordingMessageBox before anything
 * else, so every message box the code raises can be counted and inspected. Ports come from
 * UnusedTcpPort. The terminal handles sockets in this thread's event loop, so the tests wait with
 * QTest::qWait, QSignalSpy::wait or QTRY_* instead of blocking socket calls. The last case saves
 * pictures of the form and of a port-in-use box.
 */
#include "RecordingMessageBox.h"
#include "TestRegistry.h"
#include "channels/UnusedTcpPort.h"

#include "tools/hovrand/Hovrand.h"
#include "tools/hovrand/HovrandTerminal.h"
#include "ui/GuiMessageBox.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace Qt::StringLiterals;
using namespace HovrandData;

// Registers HexParse as a metatype so a QTest data column can carry it and QFETCH can read it
// back.
Q_DECLARE_METATYPE(HexParse)

class TestHovrand : public QObject
{
    Q_OBJECT

private slots:
    void hexParser_data();
    void hexParser();
    void logLines();
    void tcpClientReplacedBySecond();
    void udpPeerIsLastSender();
    void portInUse();
    void gbkByteCount();
    void timedSendStopsAtFirstFailure();
    void formRules();
    void listensOnlyAfterStart();
    void screenshot();

private:
    static QByteArray ReadAll(QTcpSocket& s, int size)
    {
        // The terminal answers from this thread's event loop: wait in it.
        QByteArray got;
        // After 3000 ms the loop gives up and returns what has arrived. A short reply then fails
        // the caller's QCOMPARE and shows the partial bytes, instead of hanging the test.
        QDeadlineTimer deadline(3000);
        while (got.size() < size && !deadline.hasExpired()) {
            QTest::qWait(10);
            got += s.readAll();
        }
        return got;
    }
};

// The rows set out the parser's rules: case does not matter, any non-hex separator splits groups,
// and a trailing lone digit after a complete pair is dropped without error.
void TestHovrand::hexParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<HexParse>("result");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("mixed case") << u"0A 1b ff"_s << HexParse::Ok << QByteArray::fromHex("0a1bff");
    QTest::newRow("two groups") << u"12 34"_s << HexParse::Ok << QByteArray::fromHex("1234");
    QTest::newRow("any separator") << u"12,34;56"_s << HexParse::Ok << QByteArray::fromHex("123456");
    QTest::newRow("lone digit dropped") << u"12 3"_s << HexParse::Ok << QByteArray::fromHex("12");
    // A lone digit with no complete pair gives Empty, not Illegal, and no bytes.
    QTest::newRow("single character") << u"1"_s << HexParse::Empty << QByteArray();
    QTest::newRow("G") << u"1G"_s << HexParse::Illegal << QByteArray();
    QTest::newRow("colon") << u"1:"_s << HexParse::Illegal << QByteArray();
    // One bad character in a later group fails the whole input, so the valid first pair is not
    // kept either.
    QTest::newRow("bad second pair") << u"12 x4"_s << HexParse::Illegal << QByteArray();
    QTest::newRow("no separators") << u"1234"_s << HexParse::Ok << QByteArray::fromHex("12"); // one group of three
}

void TestHovrand::hexParser()
{
    QFETCH(QString, text);
    QFETCH(HexParse, result);
    QFETCH(QByteArray, bytes);
    // Starting from "junk" proves that ParseHex replaces the buffer for every result, which leaves
    // it empty for Empty and Illegal.
    QByteArray out("junk");
    QCOMPARE(ParseHex(text, out), result);
    QCOMPARE(out, bytes);
}

void TestHovrand::logLines()
{
    // The time is zero-padded to HH:mm:ss and followed by two spaces. In hex mode each byte
    // becomes two uppercase digits plus a space, so 0x05 0xA0 gives "05 A0 ", and every entry ends
    // in CRLF.
    QCOMPARE(LogEntry(QTime(8, 5, 9), QByteArray::fromHex("05a0"), true), u"08:05:09  05 A0 \r\n"_s);
    QCOMPARE(LogEntry(QTime(23, 59, 0), QByteArray::fromHex("0a"), true), u"23:59:00  0A \r\n"_s);
    // With hex mode false the bytes are decoded as text rather than shown in hex, and the ASCII
    // "ok" passes through unchanged.
    QCOMPARE(LogEntry(QTime(12, 0, 0), QByteArray::fromHex("c4e3bac3") + "ok", false), u"12:00:00  你好ok\r\n"_s);
}

void TestHovrand::tcpClientReplacedBySecond()
{
    RecordingMessageBox boxes;
    HovrandTerminal terminal;
    // A fixed clock makes the timestamps in the log entries predictable.
    terminal.SetClock([] { return QTime(10, 11, 12); });
    const quint16 port = UnusedTcpPort();
    QVERIFY(terminal.Start(HovrandTerminal::Transport::Tcp, port));
    QCOMPARE(terminal.StatusText(), u"TCP服务启动！"_s);
    // With no client connected, Send returns NoTcpClient and nothing is queued.
    QCOMPARE(terminal.Send(u"01"_s), HovrandTerminal::SendResult::NoTcpClient);

    QSignalSpy peers(&terminal, &HovrandTerminal::peerChanged);
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(2000));
    // Every new client first receives the 14-byte greeting, which is why ReadAll asks for 14.
    QCOMPARE(ReadAll(first, 14), QByteArray("TCP Connected!"));
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(second.waitForConnected(2000));
    QCOMPARE(ReadAll(second, 14), QByteArray("TCP Connected!"));
    // The first socket sees its disconnection only through the event loop, so the state is polled.
    QTRY_COMPARE(first.state(), QAbstractSocket::UnconnectedState);
    // The second argument of peerChanged is the peer's port, and its last emission must name the
    // replacing client.
    QCOMPARE(peers.last().at(1).value<quint16>(), second.localPort());

    QSignalSpy log(&terminal, &HovrandTerminal::logAppended);
    second.write(QByteArray::fromHex("05a0"));
    QVERIFY(log.wait(2000));
    QCOMPARE(log.last().at(0).toString(), u"10:11:12  05 A0 \r\n"_s);
    // After data arrives, the status line is the start text followed by the received byte count.
    QCOMPARE(terminal.StatusText(), u"TCP服务启动！   本次收到2 个字节"_s);

    QCOMPARE(terminal.Send(u"0A 1b ff"_s), HovrandTerminal::SendResult::Sent);
    QCOMPARE(ReadAll(second, 3), QByteArray::fromHex("0a1bff"));
    QCOMPARE(terminal.StatusText(), u"TCP服务启动！   本次发送3 个字节"_s);
    // An illegal digit is logged and nothing goes out.
    QCOMPARE(terminal.Send(u"1G"_s), HovrandTerminal::SendResult::IllegalHex);
    QCOMPARE(log.last().at(0).toString(), u"ERR:非法16进制数，请重新输入！\r\n"_s);
    // The 100 ms pause gives any stray bytes time to arrive before the check that none came.
    QTest::qWait(100);
    QCOMPARE(second.bytesAvailable(), 0);

    // The client stays through a switch to UDP.
    QVERIFY(terminal.Start(HovrandTerminal::Transport::Udp, port));
    // A write from the kept TCP client still produces a log entry after the restart, and the
    // restart raises no message box.
    second.write("x");
    QVERIFY(log.wait(2000));
    QCOMPARE(boxes.count(), 0);
}

void TestHovrand::udpPeerIsLastSender()
{
    RecordingMessageBox boxes;
    HovrandTerminal terminal;
    const quint16 port = UnusedTcpPort();
    QVERIFY(terminal.Start(HovrandTerminal::Transport::Udp, port));
    QCOMPARE(terminal.StatusText(), u"UDP服务启动！"_s);
    // Before any datagram arrives there is no UDP peer to answer, so Send reports NoUdpPeer.
    QCOMPARE(terminal.Send(u"01"_s), HovrandTerminal::SendResult::NoUdpPeer);

    QUdpSocket a, b;
    // Binding to port 0 gives each sender its own system-chosen port, so the test can tell which
    // one the terminal answers.
    QVERIFY(a.bind(QHostAddress::LocalHost, 0));
    QVERIFY(b.bind(QHostAddress::LocalHost, 0));
    QSignalSpy log(&terminal, &HovrandTerminal::logAppended);
    QSignalSpy peers(&terminal, &HovrandTerminal::peerChanged);
    a.writeDatagram(QByteArray::fromHex("01"), QHostAddress::LocalHost, port);
    QVERIFY(log.wait(2000));
    QCOMPARE(terminal.UdpPeerPort(), a.localPort());
    // The first argument of peerChanged is the sender's address as text.
    QCOMPARE(peers.last().at(0).toString(), u"127.0.0.1"_s);
    QCOMPARE(terminal.StatusText(), u"UDP服务启动！   本次收到1 个字节"_s);
    QCOMPARE(terminal.Send(u"AA BB"_s), HovrandTerminal::SendResult::Sent);
    QVERIFY(a.waitForReadyRead(2000));
    QCOMPARE(a.receiveDatagram().data(), QByteArray::fromHex("aabb"));

    // A datagram from b makes b the peer. The next check, that a has nothing pending, proves
    // replies go only to the latest sender.
    b.writeDatagram(QByteArray::fromHex("02"), QHostAddress::LocalHost, port);
    QVERIFY(log.wait(2000));
    QCOMPARE(terminal.UdpPeerPort(), b.localPort());
    QCOMPARE(terminal.Send(u"CC"_s), HovrandTerminal::SendResult::Sent);
    QVERIFY(b.waitForReadyRead(2000));
    QCOMPARE(b.receiveDatagram().data(), QByteArray::fromHex("cc"));
    QVERIFY(!a.hasPendingDatagrams());
}

void TestHovrand::portInUse()
{
    // The squatter listens on a system-chosen port on every address, so the terminal's Start on
    // that port must fail.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    RecordingMessageBox boxes;
    HovrandTerminal terminal;
    QVERIFY(!terminal.Start(HovrandTerminal::Transport::Tcp, squatter.serverPort()));
    // A failed Start raises exactly one box and leaves the status at the not-started text with
    // nothing listening.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, u"端口已经被占用!"_s);
    QCOMPARE(boxes.last().caption, u"注意:"_s);
    QCOMPARE(terminal.StatusText(), u"服务未启动"_s);
    QVERIFY(!terminal.Listening());

    QUdpSocket taken;
    // A bound UDP socket blocks a UDP Start in the same way and gives the same message.
    QVERIFY(taken.bind(QHostAddress::Any, 0));
    QVERIFY(!terminal.Start(HovrandTerminal::Transport::Udp, taken.localPort()));
    QCOMPARE(boxes.last().text, u"端口已经被占用!"_s);
}

void TestHovrand::gbkByteCount()
{
    RecordingMessageBox boxes;
    HovrandTerminal terminal;
    // With hex mode off, the text is sent encoded rather than parsed as hex.
    terminal.SetHexMode(false);
    const quint16 port = UnusedTcpPort();
    QVERIFY(terminal.Start(HovrandTerminal::Transport::Tcp, port));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(2000));
    QCOMPARE(ReadAll(client, 14), QByteArray("TCP Connected!"));
    // Send needs the client to be registered, so the test waits until the terminal reports one.
    QTRY_VERIFY(terminal.HasTcpClient());
    QCOMPARE(terminal.Send(u"气象"_s), HovrandTerminal::SendResult::Sent);
    // The status counts encoded bytes, not characters: the two characters go out as 4 bytes.
    QCOMPARE(terminal.StatusText(), u"TCP服务启动！   本次发送4 个字节"_s);
    QCOMPARE(ReadAll(client, 4).toHex(), QByteArray("c6f8cff3"));
}

void TestHovrand::timedSendStopsAtFirstFailure()
{
    RecordingMessageBox boxes;
    Hovrand form;
    form.Text5->setText(QString::number(UnusedTcpPort()));
    // With no peer, the first tick of the timed send fails.
    form.Option4->click(); // UDP, nobody has sent yet
    form.Command5->click();
    QCOMPARE(form.Panels[1]->text(), u"UDP服务启动！"_s);
    form.Text1->setPlainText(u"01 02"_s);
    // Sets the interval in milliseconds used by the timed send.
    form.Text6->setText(u"20"_s);
    form.Check1->click();
    QVERIFY(form.Timer1()->isActive());
    // The failed tick stops the timer by itself.
    QTRY_VERIFY(!form.Timer1()->isActive());
    // The wait lets any further ticks happen, so a box count still at 1 shows that sending stopped
    // at the first failure.
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(u"UDP Socket 尚未设置！"_s));
    QCOMPARE(boxes.last().caption, u"数据中心"_s);
    QVERIFY(!form.Check1->isChecked());
    // The failure unticks the check box but keeps the text that was to be sent.
    QCOMPARE(form.Text1->toPlainText(), u"01 02"_s);

    // A single character is an input error: message, send box emptied.
    form.Text1->setPlainText(u"1"_s);
    form.Command1->click();
    QCOMPARE(boxes.last().text, u"输入出错，请重新输入！"_s);
    // Unlike a send failure, an input error clears the send box.
    QVERIFY(form.Text1->toPlainText().isEmpty());
    // An interval that is no number of milliseconds does not start the timer.
    form.Text6->setText(u"0"_s);
    form.Check1->click();
    // The check box is unticked again, so the form never looks like it is sending on a timer.
    QVERIFY(!form.Timer1()->isActive());
    QVERIFY(!form.Check1->isChecked());
}

void TestHovrand::formRules()
{
    RecordingMessageBox boxes;
    Hovrand form;
    QCOMPARE(form.windowTitle(), u"数据中心"_s);
    // The defaults are port 2001 and the first option of each radio group.
    QCOMPARE(form.Text5->text(), u"2001"_s);
    QVERIFY(form.Option1->isChecked());
    QVERIFY(form.Option3->isChecked());
    form.Text5->setText(u"70000"_s);
    // The port box clamps on change: 70000 reads back as 65535.
    QCOMPARE(form.Text5->text(), u"65535"_s);
    form.Text5->clear();
    // An empty port box becomes 1, its lowest value.
    QCOMPARE(form.Text5->text(), u"1"_s);
    form.Text1->setPlainText(QString(1400, u'a'));
    // The send box keeps at most 1300 characters, so 1400 become 1300.
    QCOMPARE(form.Text1->toPlainText().size(), 1300);

    // A received packet lands in the log and the peer boxes.
    form.Text5->setText(QString::number(UnusedTcpPort()));
    form.Option4->click();
    form.Command5->click();
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    // The port is read back from the box because the value UnusedTcpPort put there is the one the
    // form listens on.
    peer.writeDatagram(QByteArray::fromHex("05a0"), QHostAddress::LocalHost, form.Text5->text().toUShort());
    // In the log widget, the entry is expected to end in a plain "\n" after the trailing space.
    QTRY_VERIFY(form.Text2->toPlainText().endsWith(u"05 A0 \n"_s));
    QCOMPARE(form.Text3->text(), u"127.0.0.1"_s);
    // The peer boxes take the sender's address and port from the received datagram.
    QCOMPARE(form.Text4->text(), QString::number(peer.localPort()));
    // Command3 clears the log widget.
    form.Command3->click();
    QVERIFY(form.Text2->toPlainText().isEmpty());
}

void TestHovrand::listensOnlyAfterStart()
{
    RecordingMessageBox boxes;
    Hovrand form;
    const quint16 port = UnusedTcpPort();
    form.Text5->setText(QString::number(port));
    form.show();
    form.FormLoad();
    // The lambda reports whether a TCP connection to the port succeeds, which tells whether
    // anything listens there.
    const auto answers = [port] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(2000);
    };
    // The window is open and nothing listens.
    QVERIFY(!form.Running());
    QVERIFY(!answers());
    QCOMPARE(form.Panels[1]->text(), u"服务未启动"_s);
    QCOMPARE(form.Command5->text(), u"启动服务(&T)"_s);
    form.Option4->click(); // choosing a transport starts nothing either
    QVERIFY(!form.Running());
    // Switches back to TCP so the start below serves TCP.
    form.Option3->click();

    form.Command5->click();
    QVERIFY(form.Running());
    QCOMPARE(form.Panels[1]->text(), u"TCP服务启动！"_s);
    QCOMPARE(form.Command5->text(), u"停止服务(&T)"_s);
    // The port box is locked while the service runs.
    QVERIFY(!form.Text5->isEnabled());
    // An IPv4 client of the dual-stack server shows as IPv4 from its first moment.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(2000));
    // The peer boxes are filled from the event loop, so the address is polled.
    QTRY_COMPARE(form.Text3->text(), u"127.0.0.1"_s);
    QCOMPARE(form.Text4->text(), QString::number(client.localPort()));

    // The stop disconnects the client, closes the listener, clears the peer address box and raises
    // no box.
    form.Command5->click();
    QVERIFY(!form.Running());
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!answers());
    QCOMPARE(form.Panels[1]->text(), u"服务未启动"_s);
    QVERIFY(form.Text3->text().isEmpty());
    QCOMPARE(boxes.count(), 0);
}

void TestHovrand::screenshot()
{
    RecordingMessageBox boxes;
    Hovrand form;
    form.Text5->setText(QString::number(UnusedTcpPort()));
    // FormLoad is called by hand here, as in listensOnlyAfterStart, before the start button is
    // clicked.
    form.FormLoad();
    form.Command5->click();
    form.Text1->setPlainText(u"0A 1B FF"_s);
    // The widgets are filled with fixed sample text so each picture shows the same content.
    form.Text2->setPlainText(u"10:11:12  05 A0 \n10:11:13  68 65 61 72 74 62 65 61 74 21 \n"_s);
    form.Text3->setText(u"127.0.0.1"_s);
    form.Text4->setText(u"50123"_s);
    form.show();
    // Grabbing only after the window is exposed makes the image hold painted content.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_s;
    QDir().mkpath(folder);
    QVERIFY(form.grab().save(folder + u"/hovrand_zh.png"_s));
    // The port-in-use box is built the same way the code raises it, with a warning icon, and the
    // unique_ptr deletes it when the case ends.
    std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(u"端口已经被占用!"_s, u"注意:"_s, MB_OK | MB_ICONWARNING));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QVERIFY(box->grab().save(folder + u"/hovrand_portinuse_zh.png"_s));
}

CORVANE_TEST(TestHovrand)
#include "tst_hovrand.moc"
