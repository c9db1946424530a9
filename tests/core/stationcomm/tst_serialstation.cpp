/*
 * Runs serial stations end to end through the real serial engine. The simulator puts SimStations
 * behind numbered ports on pseudo-terminals, and the fixture adds CCommDlg stations that talk to
 * them. Checks cover the frames the simulator receives, the records reaching intake, status and
 * log lines, and the station objects' buffers. Waits are bounded by CommFixture's kWaitMs, and the
 * time-out and pause between commands come from kTimeoutMs and kPauseMs.
 */
#include "CommFixture.h"
#include "TestRegistry.h"

#include "sim/SimStation.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/StationComms.h"
#include "core/acquisition/channels/CommBkpDlg.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The port number the simulator's devices are put on. Port 4 is left with no device in
// missingDeviceReportsOpenError.
constexpr int kPort = 3;

} // namespace

// Serial stations through the real serial engine and pseudo-terminals.
class TestSerialStation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void realtimeRoundTrip_data();
    void realtimeRoundTrip();
    void twoStationsOnOnePortTakeTurns();
    void replyInPiecesCompletesOnce();
    void silenceTimesOutAndEmptiesBuffers();
    void missingDeviceReportsOpenError();
    void historyDownloadOfSeveralBatches();
    void historyBatchWithBadCrcEndsWithError();
    void otherKindOpensThePortButSendsNothing();

private:
    std::unique_ptr<CommFixture> f;
};

void TestSerialStation::init()
{
    f = std::make_unique<CommFixture>();
    QVERIFY(f->app.isValid());
}

void TestSerialStation::cleanup()
{
    f.reset();
}

void TestSerialStation::realtimeRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("request");
    // The request each device type at address 7 must put on the line, as hex. It is compared byte
    // for byte with the one frame the simulator receives.
    QTest::newRow("family A, type 1") << 1 << "0701c240"_ba;
    QTest::newRow("family B, type 2") << 2 << "07030000f150"_ba;
    QTest::newRow("family C, type 3") << 3 << "070300000004446f"_ba;
}

void TestSerialStation::realtimeRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QByteArray, request);

    SimStation* station = f->sim->AddStation(type, 7);
    station->SetWords({231, 0xFF9C});   // 23.1 and -10.0
    QVERIFY(f->PutOnPort(kPort, {station}));
    QList<QByteArray> frames;
    // Collects every frame the simulator receives, so the test can check that only one request was
    // sent.
    connect(f->sim.get(), &StationSimulator::requestReceived, this,
            [&frames](int, const QByteArray& frame) { frames.append(frame); });

    QVERIFY(f->AddSerial(u"North"_s, type, 7, kPort));
    f->MakeCurrent(1);

    // The record carries second-resolution wall-clock time, so a window one second wider on each
    // side always contains it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].toHex(), request);
    const COneData record0 = f->intake.realtime[0].record;
    QCOMPARE(f->intake.realtime[0].FacIndex, 1);
    QCOMPARE(record0.value[0], 23.1);
    QCOMPARE(record0.value[1], -10.0);
    // Stamped with the computer's clock, not the device's.
    const QDateTime stamped(QDate(record0.year, record0.month, record0.day),
                            QTime(record0.hour, record0.minute, record0.second));
    QVERIFY2(stamped >= before && stamped <= after, qPrintable(stamped.toString()));
    QCOMPARE(f->shownRealtime, QList<int>({1}));
    QCOMPARE(f->LastStatus(), u"[North] Download real-time data: Download finished!"_s);
    // A complete reply leaves nothing behind in the real-time buffer.
    QVERIFY(f->comms->GetCommDlg(1)->realtimeBuffer.isEmpty());
}

void TestSerialStation::twoStationsOnOnePortTakeTurns()
{
    SimStation* first = f->sim->AddStation(2, 1);
    SimStation* second = f->sim->AddStation(3, 2);
    // The first station holds its reply for 60 ms, so the second request would overlap it if the
    // port did not take turns.
    first->behaviour.delayMs = 60;
    QVERIFY(f->PutOnPort(kPort, {first, second}));
    QElapsedTimer clock;
    clock.start();
    QList<QPair<int, qint64>> arrivals;
    connect(f->sim.get(), &StationSimulator::requestReceived, this,
            [&](int address, const QByteArray&) { arrivals.append({address, clock.elapsed()}); });
    QList<QPair<int, qint64>> delivered;
    f->intake.onRealtime = [&](int FacIndex, const COneData&) { delivered.append({FacIndex, clock.elapsed()}); };

    for (int n : {1, 2}) {
        // Two device types on one port: S1 is type 2 at address 1 and S2 is type 3 at address 2,
        // each at index n.
        CStationRecord record = CommFixture::Station(u"S"_s + QString::number(n), n == 1 ? 2 : 3, n, 1);
        record.CommPort = kPort;
        // The two differ in their line settings; each is written with its own.
        record.CommSet = n == 1 ? u"9600,0,8,0"_s : u"19200,2,8,0"_s;
        QVERIFY(f->AddAndStart(record));
    }
    QVERIFY(f->RequestRealtime(1));
    QVERIFY(f->RequestRealtime(2));
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, CommFixture::kWaitMs);

    QCOMPARE(arrivals.size(), 2);
    QCOMPARE(arrivals[0].first, 1);
    QCOMPARE(arrivals[1].first, 2);
    QCOMPARE(delivered[0].first, 1);
    QCOMPARE(delivered[1].first, 2);
    // The second request waits for the first reply and the pause after it.
    QVERIFY2(arrivals[1].second >= delivered[0].second + CommFixture::kPauseMs - 5,
             qPrintable(QString::number(arrivals[1].second - delivered[0].second)));
    QCOMPARE(f->intake.realtime[0].record.value[0], 1.0);   // word 10 of the simulator
    QCOMPARE(f->intake.realtime[1].record.value[1], 2.0);
}

void TestSerialStation::replyInPiecesCompletesOnce()
{
    SimStation* station = f->sim->AddStation(2, 1);
    // The reply arrives in 9-byte pieces 15 ms apart. After the first record arrives, waiting past
    // a full time-out checks that the pieces did not produce a second record.
    station->behaviour.chunkSize = 9;
    station->behaviour.chunkGapMs = 15;
    QVERIFY(f->PutOnPort(kPort, {station}));
    QVERIFY(f->AddSerial(u"S1"_s, 2, 1, kPort));

    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);
    QTest::qWait(CommFixture::kTimeoutMs + 100);
    QCOMPARE(f->intake.realtime.size(), 1);
    QCOMPARE(f->intake.realtime[0].record.value[0], 1.0);
}

void TestSerialStation::silenceTimesOutAndEmptiesBuffers()
{
    SimStation* station = f->sim->AddStation(2, 1);
    station->behaviour.silent = true;
    QVERIFY(f->PutOnPort(kPort, {station}));
    CCommDlg* dlg = f->AddSerial(u"S1"_s, 2, 1, kPort);
    QVERIFY(dlg);
    f->MakeCurrent(1);
    // Each buffer is seeded so the time-out's emptying of all three can be seen.
    dlg->realtimeBuffer = "left"_ba;
    dlg->historyBuffer = "over"_ba;
    dlg->paramBuffer = "bytes"_ba;

    QVERIFY(f->RequestRealtime(1));
    // The first text announces the request and the time-out text follows it. Both carry the
    // station name and the operation.
    QTRY_VERIFY_WITH_TIMEOUT(f->statusTexts.contains(u"[S1] Download real-time data--Data return timeout"_s),
                             CommFixture::kWaitMs);
    QCOMPARE(f->statusTexts.first(), u"[S1] Download real-time data--Communicating now..."_s);
    QVERIFY(dlg->realtimeBuffer.isEmpty());
    QVERIFY(dlg->historyBuffer.isEmpty());
    QVERIFY(dlg->paramBuffer.isEmpty());
    QVERIFY(f->intake.realtime.isEmpty());
    // Serial stations never change their tree mark.
    QVERIFY(f->commStates.isEmpty());
}

void TestSerialStation::missingDeviceReportsOpenError()
{
    // No device behind port 4.
    CCommDlg* dlg = f->AddSerial(u"S1"_s, 2, 1, 4);
    QVERIFY(dlg);
    f->MakeCurrent(1);
    dlg->paramBuffer = "stale"_ba;

    QVERIFY(f->RequestRealtime(1));
    // Two texts: the announcement and the failure. The failure names the port as COM4 together
    // with the system's reason.
    QTRY_COMPARE_WITH_TIMEOUT(f->statusTexts.size(), 2, CommFixture::kWaitMs);
    QCOMPARE(f->LastStatus(),
             u"[S1] Download real-time data--Sending failed [COM4--No such file or directory]"_s);
    QVERIFY(dlg->paramBuffer.isEmpty());
}

void TestSerialStation::historyDownloadOfSeveralBatches()
{
    SimStation* station = f->sim->AddStation(1, 5);
    // Each batch is given a record count and a starting minute: 3 from minute 0, 2 from minute 10
    // and 4 from minute 20. That gives nine stored records, with the minutes listed below.
    station->AddHistoryBatch(CommFixture::HistoryBatch(3, 0));
    station->AddHistoryBatch(CommFixture::HistoryBatch(2, 10));
    station->AddHistoryBatch(CommFixture::HistoryBatch(4, 20));
    QVERIFY(f->PutOnPort(kPort, {station}));
    QVERIFY(f->AddSerial(u"Hill"_s, 1, 5, kPort));
    f->MakeCurrent(1);

    QVERIFY(f->RequestHistory(1));
    // Asked again while that request waits (the timed download comes round):
    // taken as the one on its way, neither sent nor logged a second time.
    QVERIFY(f->RequestHistory(1));
    // The empty batch is refused as "no records", which finishes the download.
    const QString finished = u"[Hill] Download history data: Download finished!"_s;
    QTRY_VERIFY_WITH_TIMEOUT(f->LastStatus() == finished,
                             CommFixture::kWaitMs);
    // Three pauses after the finish give any stray extra request time to reach the station.
    QTest::qWait(3 * CommFixture::kPauseMs);

    // Three batches plus the final request that finds none make four requests. The repeated
    // RequestHistory adds none, and the log shows one "Download history data" line per request.
    QCOMPARE(station->historyRequests, 4);
    QCOMPARE(f->intake.history.size(), 3);
    const QList<COneData> stored = f->intake.StoredOf(1);
    QCOMPARE(stored.size(), 9);
    QCOMPARE(CommFixture::Minutes(stored), QList<int>({0, 1, 2, 10, 11, 20, 21, 22, 23}));
    QCOMPARE(stored[4].value[0], 20.1);   // word 201
    QCOMPARE(stored[4].year, 2024);       // history keeps the device's time
    QCOMPARE(f->shownHistory.size(), 3);

    const QString next = u"[Hill] Batch downloaded, sending the next history request."_s;
    QCOMPARE(f->LogLines(), QStringList({u"[Hill] Download history data"_s, next,
                                         u"[Hill] Download history data"_s, next,
                                         u"[Hill] Download history data"_s, next,
                                         u"[Hill] Download history data"_s, finished}));
}

void TestSerialStation::historyBatchWithBadCrcEndsWithError()
{
    SimStation* station = f->sim->AddStation(2, 1);
    station->AddHistoryBatch(CommFixture::HistoryBatch(2, 0));
    station->AddHistoryBatch(CommFixture::HistoryBatch(2, 30));
    QVERIFY(f->PutOnPort(kPort, {station}));
    QVERIFY(f->AddSerial(u"S1"_s, 2, 1, kPort));
    f->MakeCurrent(1);
    // The first batch comes through, the second is garbled on the way.
    f->intake.onHistory = [station](int, const QList<COneData>&) { station->behaviour.corruptCrc = true; };

    QVERIFY(f->RequestHistory(1));
    const QString error = u"[S1] Download history data: Data check error"_s;
    QTRY_VERIFY_WITH_TIMEOUT(f->statusTexts.contains(error), CommFixture::kWaitMs);
    // Waits past a full time-out plus pauses, so any retry or next request would show in the
    // counts below.
    QTest::qWait(CommFixture::kTimeoutMs + 3 * CommFixture::kPauseMs);

    // Only the first batch's two records are stored. No line says the download finished, and the
    // error is both the last status line and the last log line.
    QCOMPARE(station->historyRequests, 2);   // the chain ends there
    QCOMPARE(f->intake.StoredOf(1).size(), 2);
    QCOMPARE(f->LastStatus(), error);
    for (const QString& text : f->statusTexts)
        QVERIFY2(!text.contains(u"Download finished"_s), qPrintable(text));
    QCOMPARE(f->LogLines().last(), error);
}

void TestSerialStation::otherKindOpensThePortButSendsNothing()
{
    SimStation* station = f->sim->AddStation(2, 1);
    QVERIFY(f->PutOnPort(kPort, {station}));
    // Kind 4 on kPort at 4800 baud. Opening sets the port line from the record's settings and the
    // fixture's time-out, but starting, requests and closing all report failure.
    CStationRecord record = CommFixture::Station(u"S1"_s, 2, 1, 4);
    record.CommPort = kPort;
    record.CommSet = u"4800,0,8,0"_s;
    CCommDlg* dlg = f->Add(record);
    QVERIFY(dlg);

    QVERIFY(dlg->OpenChannel());
    QCOMPARE(f->engine->PortLine(kPort).baudRate, 4800);
    QCOMPARE(f->engine->PortLine(kPort).timeoutMs, CommFixture::kTimeoutMs);
    QVERIFY(!dlg->StartChannel());
    QVERIFY(!f->RequestRealtime(1));
    QVERIFY(!f->RequestHistory(1));
    QVERIFY(!dlg->CloseChannel());
    // Nothing is queued for the port and the device sees no request at all, even after several
    // pauses.
    QCOMPARE(f->engine->WaitingCommands(kPort), 0);
    QTest::qWait(3 * CommFixture::kPauseMs);
    QCOMPARE(station->realtimeRequests + station->historyRequests, 0);
}

CORVANE_TEST(TestSerialStation)
#include "tst_serialstation.moc"
