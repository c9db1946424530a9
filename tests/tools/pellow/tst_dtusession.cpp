/*
 * Runs DtuSession and DtuConfigMode against SimDataUnit, which serves the other end of a
 * pseudo-terminal. init builds a fresh unit and opens its slave side at 9600 baud. It then creates
 * a session over that port, a blank DtuForm and a FakePrompter, with a 500 ms reply timeout. Most
 * tests first put the unit into configuration mode by writing "c" and then start a read or write
 * through Run, which waits for exchangeEnded and returns its Outcome. The prompter's record shows
 * which questions and notices each exchange produced.
 */
#include "FakePrompter.h"
#include "TestRegistry.h"
#include "sim/SimDataUnit.h"

#include "tools/pellow/Define.h"
#include "tools/pellow/DtuForm.h"
#include "tools/pellow/DtuSession.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets QSignalSpy hand back the Outcome argument of exchangeEnded through QVariant.
Q_DECLARE_METATYPE(DtuSession::Outcome)

// The tool's side of the protocol against a simulated data unit on a real
// pseudo-terminal.
class TestDtuSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entersConfigModeAfterDelay();
    void configWaitEndsWithClosedPort();
    void readsBlocks();
    void readsSplitAndLongReplies();
    void badChecksumChangesNothing();
    void writesBlocks();
    void writeReplies_data();
    void writeReplies();
    void illegalOrCancelledWriteSendsNothing();
    void silenceEndsWithNoReply();

private:
    DtuSession::Outcome Run(const std::function<void()>& start);

    // Created in init and deleted in cleanup for every test.
    SimDataUnit* m_unit = nullptr;
    QSerialPort* m_port = nullptr;
    DtuForm m_form;
    FakePrompter m_prompter;
    DtuSession* m_session = nullptr;
};

void TestDtuSession::init()
{
    m_unit = new SimDataUnit;
    QVERIFY(m_unit->IsOpen());
    m_port = new QSerialPort;
    QString error;
    QVERIFY2(Dtu::OpenCommPort(*m_port, m_unit->SlavePath(), 9600, &error), qPrintable(error));
    // Form and prompter are members rather than pointers, so they are reset by assignment.
    m_form = DtuForm();
    m_prompter = FakePrompter();
    m_session = new DtuSession(*m_port, m_form, m_prompter);
    // The 500 ms timeout bounds how long each NoReply case takes.
    m_session->SetReplyTimeout(500);
}

void TestDtuSession::cleanup()
{
    // The session goes first, since it was built on the port, form and prompter.
    delete m_session;
    delete m_port;
    delete m_unit;
}

DtuSession::Outcome TestDtuSession::Run(const std::function<void()>& start)
{
    // The spy exists before start runs, so an exchange that ends inside start itself is still
    // caught.
    QSignalSpy ended(m_session, &DtuSession::exchangeEnded);
    start();
    // Waits only when nothing has been emitted yet; after 5000 ms without a signal, PortError is
    // returned to the test.
    if (ended.isEmpty() && !ended.wait(5000))
        return DtuSession::Outcome::PortError;
    // When more than one exchange has ended, the last one counts.
    return ended.last().at(0).value<DtuSession::Outcome>();
}

void TestDtuSession::entersConfigModeAfterDelay()
{
    // With a delay of 3, the unit is expected to have seen four requests when it enters
    // configuration mode.
    m_unit->SetConfigDelay(3);
    DtuConfigMode wait(*m_port);
    QSignalSpy entered(&wait, &DtuConfigMode::entered);
    wait.Start(20);
    QVERIFY(entered.wait(5000));
    QVERIFY(!wait.IsRunning());
    QVERIFY(m_unit->InConfigMode());
    QCOMPARE(m_unit->ConfigRequests(), 4);
    // The unit saw exactly four request bytes, while the tool's own count is checked only from
    // below.
    QCOMPARE(m_unit->Received(), QByteArray::fromHex("63636363"));
    QVERIFY(wait.Requests() >= 4);
}

void TestDtuSession::configWaitEndsWithClosedPort()
{
    // A delay of 1000 keeps the unit out of configuration mode for the whole test.
    m_unit->SetConfigDelay(1000);
    DtuConfigMode wait(*m_port);
    QSignalSpy closed(&wait, &DtuConfigMode::portClosed);
    wait.Start(10);
    QTest::qWait(50);
    m_port->close(); // the form was cancelled
    QVERIFY(closed.wait(2000));
    QVERIFY(!wait.IsRunning());
}

void TestDtuSession::readsBlocks()
{
    m_unit->SetConfigDelay(0);
    // Enters configuration mode by hand, then drains the unit's answer so it is not read as part
    // of a block reply.
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    QTRY_VERIFY(m_port->waitForReadyRead(100) || m_port->bytesAvailable() > 0);
    m_port->readAll();

    QSignalSpy shown(m_session, &DtuSession::blockShown);
    // A read sends one request byte, takes a 63-byte reply, shows it once and leaves a success
    // notice.
    QCOMPARE(Run([&] { m_session->ReadBlock(1); }), DtuSession::Outcome::ReadDone);
    QCOMPARE(m_session->LastSent(), QByteArray::fromHex("e1"));
    QCOMPARE(m_session->LastReceived().size(), 63);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(m_form.Text1[4], u"dtu.example.net"_s);
    QCOMPARE(m_form.Combo2, u"TCP"_s);
    QCOMPARE(m_prompter.said.last(), u"接收数据成功！"_s);
    QCOMPARE(m_prompter.titles.last(), u"提示："_s);

    QCOMPARE(Run([&] { m_session->ReadBlock(2); }), DtuSession::Outcome::ReadDone);
    QCOMPARE(m_form.Text2[3], u"heartbeat!"_s);
    QVERIFY(m_form.Check1);
    // The last two bytes the unit received are the read requests for block 1 and block 2.
    QCOMPARE(m_unit->Received().right(2), QByteArray::fromHex("e1e2"));

    // A unit whose block names a baud rate index of 10.
    QByteArray bad = SimDataUnit::DefaultBlock(1);
    bad[44] = 10;
    m_unit->SetBlock(1, bad);
    // A marker value that the illegal block must not overwrite.
    m_form.Text1[1] = u"1"_s;
    // The block's content is illegal, so the read ends with ReadIllegal and the form keeps
    // Text1[1].
    QCOMPARE(Run([&] { m_session->ReadBlock(1); }), DtuSession::Outcome::ReadIllegal);
    QCOMPARE(m_prompter.said.last(), u"接收到的数据为非法数据，请检查后重新接收！"_s);
    QCOMPARE(m_form.Text1[1], u"1"_s);
}

void TestDtuSession::readsSplitAndLongReplies()
{
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    // The pause lets the unit's answer to "c" arrive before the exchange starts.
    QTest::qWait(50);
    // The unit sends its reply in pieces; the session must still put the 63 bytes together.
    m_unit->SetSplitReply(20, 150);
    QCOMPARE(Run([&] { m_session->ReadBlock(1); }), DtuSession::Outcome::ReadDone);
    QCOMPARE(m_form.Text7, u"13800100500"_s);

    // A reply with a byte too many is judged on its first 63.
    m_unit->SetSplitReply(0, 0);
    m_unit->SetSilent(true);
    // The spy is set up by hand so the raw reply can be sent after ReadBlock has started.
    QSignalSpy ended(m_session, &DtuSession::exchangeEnded);
    m_session->ReadBlock(1);
    const QByteArray block = SimDataUnit::DefaultBlock(1);
    // The 62 table bytes, their checksum and one extra byte.
    m_unit->SendRaw(block + char(Dtu::Checksum(block)) + '\x55');
    QVERIFY(ended.wait(2000));
    QCOMPARE(ended.last().at(0).value<DtuSession::Outcome>(), DtuSession::Outcome::ReadDone);
}

void TestDtuSession::badChecksumChangesNothing()
{
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    QTest::qWait(50);
    // One reply goes out with a bad checksum, and the queued false answer declines the retry.
    m_unit->SetBadChecksum(1);
    m_prompter.answers = {false};
    const DtuForm before = m_form;
    QCOMPARE(Run([&] { m_session->ReadBlock(1); }), DtuSession::Outcome::ReadFailed);
    QCOMPARE(m_prompter.said.last(), u"接收数据失败，是否重新接收？"_s);
    // The form encodes the same as before, so nothing from the bad reply was shown.
    QCOMPARE(m_form.Get_Table_Data(1), before.Get_Table_Data(1));

    // OK asks again; the second reply is good.
    m_unit->SetBadChecksum(1);
    // The retry question gets the fallback OK, so the session asks again and shows the good second
    // reply.
    QCOMPARE(Run([&] { m_session->ReadBlock(1); }), DtuSession::Outcome::ReadDone);
    // Three read requests in a row: one from the failed run and two from this one.
    QCOMPARE(m_unit->Received().right(3), QByteArray::fromHex("e1e1e1"));
    QCOMPARE(m_form.Text1[4], u"dtu.example.net"_s);
}

void TestDtuSession::writesBlocks()
{
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    QTest::qWait(50);
    m_form.Text2[5] = u"600"_s;
    m_form.Text5 = {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    m_form.Check1 = true;
    const qsizetype before = m_unit->Received().size();
    QCOMPARE(Run([&] { m_session->WriteBlock(2); }), DtuSession::Outcome::WriteDone);
    // The confirming question comes first with its own title, and the success notice comes last.
    QCOMPARE(m_prompter.said.first(), u"确定要修改DTU参数吗？"_s);
    QCOMPARE(m_prompter.titles.first(), u"注意："_s);
    QCOMPARE(m_prompter.said.last(), u"发送数据成功！"_s);
    const QByteArray wire = m_unit->Received().mid(before);
    // 44 bytes: a command byte, the 42 table bytes and the checksum; the unit stores the table
    // bytes as block 2.
    QCOMPARE(wire.size(), 44);
    QCOMPARE(wire.toHex(), QByteArray("d2" "5802" "01020304" "d38814cb" "6865617274626561742100" "00"
                                      "2800" "434d4e455400000000000000000000" "01" "1e00" "2d"));
    QCOMPARE(m_unit->Block(2), wire.mid(1, 42));
}

void TestDtuSession::writeReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("done");
    QTest::newRow("0x01 done") << 0x01 << true;
    QTest::newRow("0x02 refused") << 0x02 << false;
    // Status 0x00 counts as success just as 0x01 does; every other status tested is a failure.
    QTest::newRow("0x00 done") << 0x00 << true;
    QTest::newRow("0x63 is no success") << 0x63 << false;
}

void TestDtuSession::writeReplies()
{
    QFETCH(int, status);
    QFETCH(bool, done);
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    QTest::qWait(50);
    m_unit->SetWriteStatus(static_cast<unsigned char>(status));
    m_prompter.answers = {true, false}; // the write question; no second try
    const DtuSession::Outcome outcome = Run([&] { m_session->WriteBlock(1); });
    QCOMPARE(outcome, done ? DtuSession::Outcome::WriteDone : DtuSession::Outcome::WriteFailed);
    if (!done)
        QCOMPARE(m_prompter.said.last(), u"数据发送失败，是否重发？"_s);

    // OK to the retry question sends the rebuilt frame again.
    if (!done) {
        // With fallback false, any question beyond those queued is declined, which ends the
        // exchange.
        m_prompter.fallback = false;
        m_prompter.answers = {true, true};
        // The unit accepts again as soon as the retry question is put, so the frame sent after the
        // OK succeeds.
        m_prompter.onAsk = [this](const QString& text) {
            if (text.contains(u"重发"_s))
                m_unit->SetWriteStatus(0x01);
        };
        const qsizetype before = m_unit->Received().size();
        QCOMPARE(Run([&] { m_session->WriteBlock(1); }), DtuSession::Outcome::WriteDone);
        const QByteArray wire = m_unit->Received().mid(before);
        QCOMPARE(wire.size(), 2 * 64); // the refused frame and the same frame again
        QCOMPARE(wire.left(64), wire.mid(64));
        // Each 64-byte frame is a command byte, 62 table bytes and a checksum, and it starts with
        // the block-1 write command 0xD1.
        QCOMPARE(static_cast<unsigned char>(wire[0]), 0xD1);
    }
}

void TestDtuSession::illegalOrCancelledWriteSendsNothing()
{
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    QTest::qWait(50);
    const qsizetype before = m_unit->Received().size();
    m_form.Text4[0] = u"300"_s;
    // An illegal field ends the write with IllegalForm and a notice.
    QCOMPARE(Run([&] { m_session->WriteBlock(1); }), DtuSession::Outcome::IllegalForm);
    QCOMPARE(m_prompter.said.last(), u"发送的数据非法，请检查后重新发送！"_s);
    QCOMPARE(m_prompter.titles.last(), u"提示："_s);
    // The false answer declines the confirming question.
    m_prompter.answers = {false};
    QCOMPARE(Run([&] { m_session->WriteBlock(2); }), DtuSession::Outcome::Cancelled);
    // The wait gives any stray byte time to reach the unit before the count is checked.
    QTest::qWait(100);
    QCOMPARE(m_unit->Received().size(), before);
}

void TestDtuSession::silenceEndsWithNoReply()
{
    m_port->write("c");
    QTRY_VERIFY(m_unit->InConfigMode());
    QTest::qWait(50);
    m_unit->SetSilent(true);
    // With the unit silent, the 500 ms timeout ends the read with NoReply and a notice, and
    // nothing stays pending.
    QCOMPARE(Run([&] { m_session->ReadBlock(2); }), DtuSession::Outcome::NoReply);
    QCOMPARE(m_prompter.said.last(), u"DTU没有应答，请检查连接和串口设置后重试！"_s);
    QVERIFY(!m_session->IsPending());
    // A write, confirmed by the fallback OK, ends the same way.
    QCOMPARE(Run([&] { m_session->WriteBlock(2); }), DtuSession::Outcome::NoReply);
    // A late reply after the time-out is not taken for the next exchange's.
    m_unit->SetSilent(false);
    // A single byte arrives between exchanges, as a late reply would.
    m_unit->SendRaw(QByteArray(1, '\x02'));
    QTest::qWait(100);
    QCOMPARE(Run([&] { m_session->ReadBlock(2); }), DtuSession::Outcome::ReadDone);
}

CORVANE_TEST(TestDtuSession)
#include "tst_dtusession.moc"
