/*
 * Checks what CCommDlg does with each status code and reply when its handlers are called directly,
 * as a channel would call them. A CommFixture records what reaches the frame: status texts,
 * balloons, tree marks, log lines, delivered records and the station objects' buffers. init builds
 * a fresh fixture holding station S1 as the current station. Tests about history refusal and
 * sample reuse build their own CCommDlg on NoStoreHost instead, so they can see every record and
 * batch handed to the host.
 */
#include "CommFixture.h"
#include "TestRegistry.h"

#include "sim/SimStation.h"

#include "core/acquisition/CmdHeaderData.h"
#include "core/acquisition/CommDlg.h"
#include "core/acquisition/CommHost.h"
#include "core/acquisition/ParamReplyReceiver.h"
#include "core/acquisition/StationComms.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/common/Session.h"
#include "core/registry/FrameStatus.h"

#include <QSignalSpy>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Chooses which of the three status handlers statusHandling calls for a data row.
enum class Kind { Serial, Server, Client };

// A parameter page as the communication object sees it.
class FakeParamPage : public QObject, public ParamReplyReceiver
{
public:
    // Each reply is appended with its command type, so a test can check that a reply arrived once,
    // whole, and on the expected path.
    void OnParamReply(int type, const QByteArray& reply) override { param.append({type, reply}); }
    void OnRawReply(int type, const QByteArray& reply) override { raw.append({type, reply}); }

    // param collects replies handed over as parameter replies and raw those handed over as raw
    // ones, each in arrival order.
    QList<QPair<int, QByteArray>> param;
    QList<QPair<int, QByteArray>> raw;
};

// requester is the page that should receive the reply, or nullptr when none does. The third
// argument is the station object the command belongs to. Caption and frame bytes are fixed because
// no test here reads them.
CCmdHeaderData Command(int type, QObject* requester, QObject* channel)
{
    return CCmdHeaderData(u"Caption"_s, type, "frame"_ba, 1, requester, channel);
}

// A host with nowhere to store history, recording what it is told.
class NoStoreHost : public CommHost
{
public:
    // DeviceType resolves types through the fixture's lookup, so this host decodes with the same
    // device types as the fixture.
    explicit NoStoreHost(StationLookup& lookup) : m_types(&lookup) {}

    ICDeviceType* DeviceType(int FacType) const override { return m_types.SelectDeviceType(FacType); }
    void RealtimeRecord(int FacIndex, const COneData& record) override
    {
        // during is cleared before it runs, so the nested reply's own RealtimeRecord does not run
        // it again. That nested record is appended first, ahead of the outer record that triggered
        // it.
        if (auto nested = std::exchange(during, nullptr))
            nested();
        realtime.append(FacIndex);
        records.append(record);
    }
    // Every batch is recorded by station index and refused by returning false, so a download
    // through this host cannot go on.
    bool HistoryBatch(int FacIndex, const QList<COneData>&, std::function<void()>) override
    {
        history.append(FacIndex);
        return false;
    }
    // Answers true for every station.
    bool HistoryMayBeAsked(int) override { return true; }
    void StatusText(const QString& text, int) override { texts.append(text); }
    void Balloon(const QString& text) override { balloons.append(text); }
    // Tree marks and log lines are discarded here; only the texts, balloons, records and history
    // offers are recorded.
    void CommState(int, bool) override {}
    void Log(const QString&) override {}

    QList<int> realtime;
    QList<COneData> records;
    // Called once, inside the next RealtimeRecord, before the record is read.
    std::function<void()> during;
    QList<int> history;
    QStringList texts;
    QStringList balloons;

private:
    DeviceTypeSet m_types;
};

} // namespace

// What the communication object makes of each reply and status, fed to it
// directly as a channel would.
class TestCommDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statusHandling_data();
    void statusHandling();
    void statusLinesInBothLanguages();
    void parameterRepliesWaitForTheirLength_data();
    void parameterRepliesWaitForTheirLength();
    void rawRepliesInBlocksOfEight();
    void otherTypesOnlySetStatusTexts();
    void oddRealtimeReplyDoesNotJamTheStation();
    void onlyTheCurrentStationIsShown();
    void retiredStationDropsEverything();
    void historyStopsWhenNothingStores();
    void realtimeSamplesStayApart();
    void changedFlag();

private:
    // Rebuilt in init and destroyed in cleanup, so no state carries over between test functions.
    std::unique_ptr<CommFixture> f;
    // Comes from f->Add in init and is not used after cleanup resets f.
    CCommDlg* m_dlg = nullptr;
};

void TestCommDlg::init()
{
    f = std::make_unique<CommFixture>();
    QVERIFY(f->app.isValid());
    // Station S1 gets index 1. MakeCurrent(1) lets its lines reach statusTexts, because
    // onlyTheCurrentStationIsShown shows that a non-current station shows nothing.
    m_dlg = f->Add(CommFixture::Station(u"S1"_s, 2, 1, 1));
    QVERIFY(m_dlg);
    f->MakeCurrent(1);
    f->status->SetShowPrompt(true);
}

void TestCommDlg::cleanup()
{
    f.reset();
}

void TestCommDlg::statusHandling_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");      // null: nothing shown
    QTest::addColumn<int>("treeMark");       // -1 none, else the state
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("dataEmptied");   // real-time and history buffers
    QTest::addColumn<bool>("paramEmptied");

    // Every line that is shown is the handler's text prefixed with the station name in brackets.
    // For example, the row "server 4 time-out" shows this line and logs it, empties the real-time
    // and history buffers, and leaves the parameter buffer alone.
    const QString plain = u"[S1] news"_s;
    QTest::newRow("serial 3 send error") << Kind::Serial << 3 << plain << -1 << false << true << true;
    QTest::newRow("serial 5 time-out") << Kind::Serial << 5 << plain << -1 << false << true << true;
    QTest::newRow("serial 6 information") << Kind::Serial << 6 << plain << -1 << false << false << false;
    QTest::newRow("serial 2 unknown") << Kind::Serial << 2 << QString() << -1 << false << false << false;
    QTest::newRow("server 1 failure") << Kind::Server << 1 << plain << -1 << false << true << false;
    QTest::newRow("server 2 connected") << Kind::Server << 2 << plain << 1 << false << true << false;
    QTest::newRow("server 3 disconnected") << Kind::Server << 3 << plain << 0 << false << true << false;
    QTest::newRow("server 4 time-out") << Kind::Server << 4 << plain << -1 << true << true << false;
    QTest::newRow("server 5 information") << Kind::Server << 5 << plain << -1 << false << false << false;
    QTest::newRow("server 6 unknown") << Kind::Server << 6 << QString() << -1 << false << false << false;
    QTest::newRow("client 1 failure") << Kind::Client << 1 << plain << -1 << false << true << true;
    QTest::newRow("client 2 connected") << Kind::Client << 2 << plain << 1 << false << true << true;
    QTest::newRow("client 3 disconnected") << Kind::Client << 3 << plain << 0 << false << true << true;
    QTest::newRow("client 4 time-out") << Kind::Client << 4 << plain << -1 << true << true << true;
    QTest::newRow("client 5 information") << Kind::Client << 5 << plain << -1 << false << false << false;
    QTest::newRow("client 0 unknown") << Kind::Client << 0 << QString() << -1 << false << false << false;
}

void TestCommDlg::statusHandling()
{
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QFETCH(int, treeMark);
    QFETCH(bool, logged);
    QFETCH(bool, dataEmptied);
    QFETCH(bool, paramEmptied);

    // One byte is put in each buffer so that any emptying can be seen.
    m_dlg->realtimeBuffer = "r"_ba;
    m_dlg->historyBuffer = "h"_ba;
    m_dlg->paramBuffer = "p"_ba;
    QSignalSpy balloons(f->status, &FrameStatus::trayBalloonRequested);
    switch (kind) {
    case Kind::Serial: m_dlg->OnSerialStatus(u"news"_s, code); break;
    case Kind::Server: m_dlg->OnTcpServerStatus(u"news"_s, code); break;
    case Kind::Client: m_dlg->OnTcpClientStatus(u"news"_s, code); break;
    }

    QCOMPARE(f->statusTexts, shown.isNull() ? QStringList() : QStringList({shown}));
    // Exactly one balloon is asked for in every row, including the unknown codes; there its text
    // is empty.
    QCOMPARE(balloons.size(), 1);
    QCOMPARE(balloons[0][1].toString(), shown.isNull() ? QString() : shown);
    if (treeMark < 0) {
        QVERIFY(f->commStates.isEmpty());
        QVERIFY(!m_dlg->commState);
    } else {
        // A tree mark arrives as the pair (station 1, connected). Code 2 gives true and code 3
        // gives false, and commState follows the same value.
        QCOMPARE(f->commStates, (QList<QPair<int, bool>>{{1, treeMark == 1}}));
        QCOMPARE(m_dlg->commState, treeMark == 1);
    }
    // In the data, only the TCP time-outs (server 4 and client 4) are logged, each as exactly the
    // line that was shown.
    QCOMPARE(f->LogLines(), logged ? QStringList({shown}) : QStringList());
    QCOMPARE(m_dlg->realtimeBuffer.isEmpty(), dataEmptied);
    QCOMPARE(m_dlg->historyBuffer.isEmpty(), dataEmptied);
    QCOMPARE(m_dlg->paramBuffer.isEmpty(), paramEmptied);
}

// The English line has a blank after the bracket and the colon; the Chinese
// one stays as it was, with a blank after the bracket on some paths only.
void TestCommDlg::statusLinesInBothLanguages()
{
    // Supplies a well-formed real-time reply for device type 2 at address 1, which produces the
    // third line of each case.
    const SimStation unit(2, 1);
    const struct
    {
        int language;
        QStringList lines;
    } cases[] = {
        {0, {u"[S1]news"_s, u"[S1] news"_s, u"[S1]下载实时数据:下载完毕!"_s}},
        {1, {u"[S1] news"_s, u"[S1] news"_s, u"[S1] Download real-time data: Download finished!"_s}},
    };
    for (const auto& c : cases) {
        // The language stays set while this case runs, and the collected texts are cleared so each
        // case compares only its own three lines.
        const Session::Scope session(Session::WithLanguage(c.language));
        f->statusTexts.clear();
        // Serial information, client time-out and a completed real-time download are checked in
        // that order, matching the lines in cases.
        m_dlg->OnSerialStatus(u"news"_s, 6);
        m_dlg->OnTcpClientStatus(u"news"_s, 4);
        m_dlg->OnCommReply(unit.RealtimeReply(), Command(1, nullptr, m_dlg));
        QCOMPARE(f->statusTexts, c.lines);
    }
}

void TestCommDlg::parameterRepliesWaitForTheirLength_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");   // the 16-channel logger's reply lengths
    QTest::newRow("read") << 3 << 14;
    QTest::newRow("write") << 4 << 8;
    QTest::newRow("re-read all") << 12 << 4;
}

void TestCommDlg::parameterRepliesWaitForTheirLength()
{
    QFETCH(int, type);
    QFETCH(int, length);
    FakeParamPage page;
    // Exactly the length the station object waits for. The byte value is arbitrary.
    const QByteArray reply(length, '\x5A');

    // One byte short of the length must be held back, with nothing given to the page. The last
    // byte completes the reply, which then arrives once and whole and empties paramBuffer.
    m_dlg->OnCommReply(reply.left(length - 1), Command(type, &page, m_dlg));
    QVERIFY(page.param.isEmpty());
    m_dlg->OnCommReply(reply.right(1), Command(type, &page, m_dlg));
    QCOMPARE(page.param.size(), 1);
    QCOMPARE(page.param[0].first, type);
    QCOMPARE(page.param[0].second, reply);
    QVERIFY(m_dlg->paramBuffer.isEmpty());

    // A page closed while its command was under way gets nothing, and nothing breaks.
    auto* gone = new FakeParamPage;
    // The header is built while the page is alive and the page is deleted before the reply comes.
    // The reply must still be taken and the buffer emptied without reaching the dead page.
    const CCmdHeaderData command = Command(type, gone, m_dlg);
    delete gone;
    m_dlg->OnCommReply(reply, command);
    QVERIFY(m_dlg->paramBuffer.isEmpty());
}

void TestCommDlg::rawRepliesInBlocksOfEight()
{
    FakeParamPage page;
    // Five bytes is short of eight, so nothing is handed over. After the second call, ten bytes
    // are buffered and the raw reply carries all ten of them, not just the first eight.
    m_dlg->OnCommReply("\x01\x02\x03\x04\x05"_ba, Command(6, &page, m_dlg));
    QVERIFY(page.raw.isEmpty());
    m_dlg->OnCommReply("\x06\x07\x08\x09\x0a"_ba, Command(6, &page, m_dlg));
    QCOMPARE(page.raw.size(), 1);
    QCOMPARE(page.raw[0].first, 6);
    QCOMPARE(page.raw[0].second.toHex(), "0102030405060708090a"_ba);
    QVERIFY(page.param.isEmpty());
}

void TestCommDlg::otherTypesOnlySetStatusTexts()
{
    // These seven types give the five texts below in this order. None of them touches paramBuffer
    // or delivers a record.
    for (int type : {7, 8, 9, 10, 11, 5, 13})
        m_dlg->OnCommReply("\x01\x02"_ba, Command(type, nullptr, m_dlg));
    QCOMPARE(f->statusTexts, QStringList({u"Configuration written!"_s, u"Switched to manual mode!"_s,
                                          u"Switched to automatic mode!"_s, u"Data returned!"_s,
                                          u"Data returned!"_s}));
    QVERIFY(m_dlg->paramBuffer.isEmpty());
    QVERIFY(f->intake.realtime.isEmpty());
}

void TestCommDlg::oddRealtimeReplyDoesNotJamTheStation()
{
    QSignalSpy balloons(f->status, &FrameStatus::trayBalloonRequested);
    // A 13-byte reply is not one the 16-channel logger sends.
    m_dlg->OnCommReply(QByteArray::fromHex("010308000a0014001e00286fcc"), Command(1, nullptr, m_dlg));
    // The odd reply is dropped from the buffer and nothing is delivered. The balloon still comes,
    // with empty text.
    QVERIFY(m_dlg->realtimeBuffer.isEmpty());
    QVERIFY(f->intake.realtime.isEmpty());
    QCOMPARE(balloons.size(), 1);
    QCOMPARE(balloons[0][1].toString(), QString());

    // A good reply right after it is decoded normally, which shows that no leftover bytes from the
    // odd reply were put in front of it.
    const SimStation unit(2, 1);
    m_dlg->OnCommReply(unit.RealtimeReply(), Command(1, nullptr, m_dlg));
    QCOMPARE(f->intake.realtime.size(), 1);
    QCOMPARE(f->intake.realtime[0].record.value[0], 1.0);
    QCOMPARE(balloons.last()[1].toString(), u"[S1] Download real-time data: Download finished!"_s);
}

void TestCommDlg::onlyTheCurrentStationIsShown()
{
    // S2 is station 2 and is not current. Its record reaches intake under index 2, but it is not
    // shown and it produces no status text. Only S1's reply is shown afterwards.
    CCommDlg* other = f->Add(CommFixture::Station(u"S2"_s, 2, 2, 1));
    QVERIFY(other);
    const SimStation unit(2, 2);
    other->OnCommReply(unit.RealtimeReply(), Command(1, nullptr, other));
    QCOMPARE(f->intake.realtime.size(), 1);
    QCOMPARE(f->intake.realtime[0].FacIndex, 2);
    QVERIFY(f->shownRealtime.isEmpty());
    QVERIFY(f->statusTexts.isEmpty());

    m_dlg->OnCommReply(SimStation(2, 1).RealtimeReply(), Command(1, nullptr, m_dlg));
    QCOMPARE(f->shownRealtime, QList<int>({1}));
}

void TestCommDlg::retiredStationDropsEverything()
{
    // After Retire, replies and both kinds of status are ignored: nothing is delivered, shown or
    // marked, and a new real-time request is refused.
    m_dlg->Retire();
    m_dlg->OnCommReply(SimStation(2, 1).RealtimeReply(), Command(1, nullptr, m_dlg));
    m_dlg->OnTcpClientStatus(u"news"_s, 2);
    m_dlg->OnSerialStatus(u"news"_s, 3);
    QVERIFY(f->intake.realtime.isEmpty());
    QVERIFY(f->statusTexts.isEmpty());
    QVERIFY(f->commStates.isEmpty());
    QVERIFY(!f->RequestRealtime(1));
}

void TestCommDlg::historyStopsWhenNothingStores()
{
    // Built outside the fixture, so the device type and name are set by hand. The one refused
    // batch gives a single empty balloon and no status text. No log line, and nothing left in
    // historyBuffer, shows that no follow-up request was prepared.
    NoStoreHost host(f->lookup);
    CCommDlg dlg(host, *f->engine);
    dlg.FacType = 2;
    dlg.name = u"S1"_s;
    SimStation unit(2, 1);
    unit.AddHistoryBatch(CommFixture::HistoryBatch(2, 0));
    dlg.OnCommReply(unit.TakeHistoryReply(), Command(2, nullptr, &dlg));
    // The batch was offered and refused: nothing shown, nothing logged, no next request.
    QCOMPARE(host.history, QList<int>({1}));
    QVERIFY(host.texts.isEmpty());
    QCOMPARE(host.balloons, QStringList({QString()}));
    QVERIFY(dlg.historyBuffer.isEmpty());
    QVERIFY(f->LogLines().isEmpty());
}

// The station object decodes its replies into a sample of its own, which a
// decode only partly writes: a change of device type must not leave the old
// type's channels in it, and a reply that arrives while the last one is being
// handed on must not change the record under those who have not read it.
void TestCommDlg::realtimeSamplesStayApart()
{
    NoStoreHost host(f->lookup);
    CCommDlg dlg(host, *f->engine);
    dlg.FacType = 2;
    dlg.name = u"S1"_s;
    // Device type 2 fills all sixteen channels; raw[15] of 160 is what the simulator puts in the
    // last one.
    dlg.OnCommReply(SimStation(2, 1).RealtimeReply(), Command(1, nullptr, &dlg));
    QCOMPARE(host.records.size(), 1);
    QCOMPARE(host.records[0].raw[15], 160);

    // The type changes to 1, which decodes only the first two channels. The stale values left by
    // type 2 in channels 2 to 15 must not appear in the next samples.
    dlg.FacType = 1;
    SimStation wind(1, 1);
    wind.SetWords({11, 22});
    SimStation later(1, 1);
    later.SetWords({33, 44});
    // Runs inside RealtimeRecord for wind's reply, before that record is appended. later's record
    // therefore lands at index 1 and wind's at index 2, and wind's must still read 11 and 22.
    host.during = [&] { dlg.OnCommReply(later.RealtimeReply(), Command(1, nullptr, &dlg)); };
    dlg.OnCommReply(wind.RealtimeReply(), Command(1, nullptr, &dlg));
    QCOMPARE(host.realtime, QList<int>({1, 1, 1}));
    QCOMPARE(QList<int>({host.records[1].raw[0], host.records[1].raw[1]}), QList<int>({33, 44}));
    QCOMPARE(QList<int>({host.records[2].raw[0], host.records[2].raw[1]}), QList<int>({11, 22}));
    // Channels that type 1 does not decode read 0x7FFF raw and 32767.0 as a value in both samples.
    // Nothing carries over from the type-2 sample.
    for (const COneData& record : {host.records[1], host.records[2]}) {
        for (int ch = 2; ch < 16; ++ch) {
            QCOMPARE(record.raw[ch], 0x7FFF);
            QCOMPARE(record.value[ch], 32767.0);
        }
    }
    QVERIFY(dlg.realtimeBuffer.isEmpty());
}

void TestCommDlg::changedFlag()
{
    // The first SetTcpParams differs from the object's starting values and sets changed. Repeating
    // the same values leaves it false, and any differing value sets it again. For the serial call,
    // a change in the last argument alone is enough.
    CCommDlg dlg(*f->comms, *f->engine);
    dlg.SetTcpParams(u"10.0.0.1"_s, 5001);
    QVERIFY(dlg.changed);
    dlg.changed = false;
    dlg.SetTcpParams(u"10.0.0.1"_s, 5001);
    QVERIFY(!dlg.changed);
    dlg.SetTcpParams(u"10.0.0.2"_s, 5001);
    QVERIFY(dlg.changed);
    QCOMPARE(dlg.GetTcpAddress(), u"10.0.0.2"_s);

    dlg.changed = false;
    dlg.SetSerialParams(2, 9600, 0, 8, 0);
    QVERIFY(dlg.changed);
    dlg.changed = false;
    dlg.SetSerialParams(2, 9600, 0, 8, 0);
    QVERIFY(!dlg.changed);
    dlg.SetSerialParams(2, 9600, 0, 8, 2);
    QVERIFY(dlg.changed);
}

CORVANE_TEST(TestCommDlg)
#include "tst_commdlg.moc"
