/*
 * Exercises the frame's station operations: loading from the station database, adding, updating,
 * removing, the text shown when a delete is refused or unsettled, default channel elements, free
 * group ids and shutdown. Each test gets a frame-backed fixture with no message box shown yet.
 * Most stations are TCP servers on an unused port, so whether a channel runs is read from
 * IsListening. Stations that must exchange data go through the serial simulator. QPointer shows
 * when a removed station object has been deleted, which may happen later than the call, hence the
 * QTRY waits.
 */
#include "CommFixture.h"
#include "TestRegistry.h"

#include "channels/UnusedTcpPort.h"
#include "sim/SimStation.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/channels/CommTcpSvrDlg.h"
#include "core/shell/MainFrameState.h"

#include <QPointer>
#include <QSqlQuery>
#include <QTest>

#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The kind value of a TCP server station; dlg->mode is compared to it.
constexpr int kServer = 3;
// Shown when a restart closes the server channel, so its presence tells whether an update
// restarted the channel.
const QString kClosed = u"The TCP server is closed"_s;

// The numbers a table's rows carry, each with the value that tells whose row it is.
QString Rows(DbConnection& conn, const QString& table, const QString& column, const QString& value)
{
    QSqlQuery q;
    if (!conn.Prepare(q, u"SELECT "_s + column + u", "_s + value + u" FROM "_s + table + u" ORDER BY "_s
                             + column + u", "_s + value)
        || !conn.Run(q))
        return conn.LastError();
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + u':' + QString::number(q.value(1).toDouble());
    return out.join(u' ');
}

bool Open(const TempAppDir& app, DbConnection& conn, QStringView relative, DbKind kind)
{
    // Opens the SQLite file under the temporary app directory on its own connection name, separate
    // from the frame's.
    return conn.Open(DbConnectionSettings::SqliteFile(app.filePath(relative)), u"test-check", kind);
}

// One change of a station record, and whether it restarts the channel.
struct Change
{
    // The row name in updateRestartsOnlyForCommunicationSettings_data.
    const char* name;
    // Edits a copy of the record that was added.
    std::function<void(CStationRecord&)> apply;
    // Whether the update must close the channel (shown by kClosed) and open it again.
    bool restarts;
};

const QList<Change>& Changes()
{
    // Built once, so the data function and the test index the same list. The "TCP port" entry asks
    // UnusedTcpPort for a fresh port each time it is applied. The "kind" entry switches to kind 1,
    // after which the channel is no longer a TCP server and is not checked for listening.
    static const QList<Change> changes{
        {"name", [](CStationRecord& r) { r.FacName = u"Renamed"_s; }, false},
        {"device type and address", [](CStationRecord& r) { r.FacType = 3; r.FacAddress = 9; }, false},
        {"time-out", [](CStationRecord& r) { r.TimeOut = 2; }, true},
        {"COM port", [](CStationRecord& r) { r.CommPort = 7; }, true},
        {"baud", [](CStationRecord& r) { r.CommSet = u"19200,0,8,0"_s; }, true},
        {"parity", [](CStationRecord& r) { r.CommSet = u"9600,2,8,0"_s; }, true},
        {"data bits", [](CStationRecord& r) { r.CommSet = u"9600,0,7,0"_s; }, true},
        {"stop bits", [](CStationRecord& r) { r.CommSet = u"9600,0,8,2"_s; }, true},
        {"settings text emptied", [](CStationRecord& r) { r.CommSet.clear(); }, false},
        {"TCP port", [](CStationRecord& r) { r.NetRPort = UnusedTcpPort(); }, true},
        {"IP address text", [](CStationRecord& r) { r.NetRIP = u"127.0.0.01"_s; }, true},
        {"kind", [](CStationRecord& r) { r.FacComm = 1; }, true},
        {"local port, reload, cycles, marker",
         [](CStationRecord& r) { r.NetLPort = 1; r.ReLoad = 9; r.IntValC = 5; r.IntValH = 6; r.Expand = 0; },
         false},
        {"group, texts, ranges",
         [](CStationRecord& r) {
             r.ord = 4;
             r.Remark = u"x"_s;
             r.WeleT = u"1,2"_s;
             r.ResWarn.clear();
             r.SetCurDownloadCycle(77);
             r.rangeMax[0] = 99;
         },
         false},
    };
    return changes;
}

} // namespace

// The frame's station operations with their communication objects.
class TestStationOps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initLoadsStationsWithChannelsClosed();
    void addedByTheUserIsSavedAndStarted();
    void updateRestartsOnlyForCommunicationSettings_data();
    void updateRestartsOnlyForCommunicationSettings();
    void updateOutOfRange();
    void removedStationTakesItsObjectAlong();
    void changesWaitWhileADeleteIsUnderWay();
    void deleteOutcomeSaysWhy_data();
    void deleteOutcomeSaysWhy();
    void replyForDeletedStationIsDropped();
    void freeGroupId();
    void newStationTakesTheDriversElements_data();
    void newStationTakesTheDriversElements();
    void channelWithoutElementIsStoredAsMissing();
    void closeAllAtShutDown();

private:
    CStationRecord ServerStation(const QString& name) const;

    std::unique_ptr<CommFixture> f;
};

void TestStationOps::init()
{
    f = std::make_unique<CommFixture>(CommFixture::Setup::Frame);
    QVERIFY(f->app.isValid());
    QCOMPARE(f->boxes.count(), 0);
}

void TestStationOps::cleanup()
{
    f.reset();
}

CStationRecord TestStationOps::ServerStation(const QString& name) const
{
    // Device type 2 at address 1 as a TCP server on a fresh port. CommPort 5 makes the "COM port"
    // change to 7 a real difference.
    CStationRecord r = CommFixture::Station(name, 2, 1, kServer);
    r.NetRPort = UnusedTcpPort();
    r.CommPort = 5;
    return r;
}

void TestStationOps::initLoadsStationsWithChannelsClosed()
{
    {
        DbConnection db;
        // Rows are written straight into equ with indexes 3, 7 and 9 and a TimeOut equal to the
        // index. After loading, the objects are numbered 1 to 3 in that order but keep their names
        // and time-outs: Row7 becomes index 2 with a timeoutMs of 7000.
        QVERIFY(Open(f->app, db, u"Data/Access/ele.db", DbKind::Station));
        const QStringList& columns = CDbOperateEqu::EquColumns();
        // One placeholder per column of EquColumns; EquValues supplies the values in the same
        // order.
        const QString insert = u"INSERT INTO equ ("_s + columns.join(u", "_s) + u") VALUES (?"_s
            + u", ?"_s.repeated(columns.size() - 1) + u')';
        for (int stored : {3, 7, 9}) {
            CStationRecord r = ServerStation(u"Row"_s + QString::number(stored));
            r.FacIndex = stored;
            r.TimeOut = stored;
            QVERIFY(db.Exec(insert, CDbOperateEqu::EquValues(r)));
        }
    }
    f->frame->InitEquInfo();
    QCOMPARE(f->frame->GetStationCount(), 3);
    QCOMPARE(f->frame->Comms().CommDlgs().size(), size_t(3));
    QPointer<CCommDlg> first = f->frame->Comms().GetCommDlg(1);
    for (int n = 1; n <= 3; ++n) {
        CCommDlg* dlg = f->frame->Comms().GetCommDlg(n);
        QCOMPARE(dlg->FacIndex, n);
        QCOMPARE(dlg->name, u"Row"_s + QString::number(n == 1 ? 3 : n == 2 ? 7 : 9));
        QCOMPARE(dlg->timeoutMs, (n == 1 ? 3 : n == 2 ? 7 : 9) * 1000);
        QCOMPARE(dlg->mode, kServer);
        QVERIFY(!dlg->changed);
    }
    // Loading opens no channel, even after a short wait; only OnStartAllComm starts them.
    QTest::qWait(50);
    QVERIFY(!f->frame->Comms().GetCommDlg(1)->ServerChannel()->IsListening());

    f->frame->OnStartAllComm();
    QTRY_VERIFY_WITH_TIMEOUT(f->frame->Comms().GetCommDlg(3)->ServerChannel()->IsListening(), CommFixture::kWaitMs);

    // A reload drops the old objects and their channels.
    f->frame->InitEquInfo();
    QCOMPARE(f->frame->GetStationCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), CommFixture::kWaitMs);
    QVERIFY(!f->frame->Comms().GetCommDlg(3)->ServerChannel()->IsListening());
}

void TestStationOps::addedByTheUserIsSavedAndStarted()
{
    CStationRecord loaded = ServerStation(u"Loaded"_s);
    // Added without saving, it is neither stored nor started. Added with true, it is saved, given
    // index 2 and started, so the database holds only its row.
    QVERIFY(f->frame->AddStation(loaded, false));
    CStationRecord added = ServerStation(u"Added"_s);
    QVERIFY(f->frame->AddStation(added, true));
    QCOMPARE(added.FacIndex, 2);

    QTRY_VERIFY_WITH_TIMEOUT(f->frame->Comms().GetCommDlg(2)->ServerChannel()->IsListening(), CommFixture::kWaitMs);
    QVERIFY(!f->frame->Comms().GetCommDlg(1)->ServerChannel()->IsListening());
    DbConnection db;
    QVERIFY(Open(f->app, db, u"Data/Access/ele.db", DbKind::Station));
    QCOMPARE(Rows(db, u"equ"_s, u"FacIndex"_s, u"TimeOut"_s), u"2:1"_s);
    QCOMPARE(f->frame->Comms().GetCommDlg(2)->name, u"Added"_s);
}

void TestStationOps::updateRestartsOnlyForCommunicationSettings_data()
{
    QTest::addColumn<int>("change");
    for (qsizetype i = 0; i < Changes().size(); ++i)
        QTest::newRow(Changes()[i].name) << int(i);
}

void TestStationOps::updateRestartsOnlyForCommunicationSettings()
{
    // Each change is applied to a running, current server station and saved. The object must
    // follow every field of the record, and the database must hold the new ReLoad. The channel
    // restarts only for the changes marked so, and a server channel listens again afterwards.
    QFETCH(int, change);
    const Change& c = Changes()[change];
    CStationRecord record = ServerStation(u"S1"_s);
    QVERIFY(f->frame->AddStation(record, true));
    CCommDlg* dlg = f->frame->Comms().GetCommDlg(1);
    f->MakeCurrent(1);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->ServerChannel()->IsListening(), CommFixture::kWaitMs);
    f->statusTexts.clear();

    CStationRecord changed = record;
    c.apply(changed);
    QVERIFY(f->frame->UpdateStation(1, changed, true));

    QCOMPARE(f->statusTexts.contains(u"[S1] "_s + kClosed), c.restarts);
    QCOMPARE(dlg->name, changed.FacName);
    QCOMPARE(dlg->FacType, changed.FacType);
    QCOMPARE(dlg->FacAddress, changed.FacAddress);
    QCOMPARE(dlg->timeoutMs / 1000, changed.TimeOut);
    QCOMPARE(dlg->mode, changed.FacComm);
    QCOMPARE(dlg->tcpPort, changed.NetRPort);
    QCOMPARE(dlg->comPort, changed.CommPort);
    CStationRecord stored;
    QVERIFY(f->frame->GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, changed.FacName);
    DbConnection db;
    QVERIFY(Open(f->app, db, u"Data/Access/ele.db", DbKind::Station));
    QCOMPARE(Rows(db, u"equ"_s, u"FacIndex"_s, u"ReLoad"_s), u"1:"_s + QString::number(changed.ReLoad));
    if (c.restarts && changed.FacComm == kServer)
        QTRY_VERIFY_WITH_TIMEOUT(dlg->ServerChannel()->IsListening(), CommFixture::kWaitMs);
    if (!c.restarts)
        QVERIFY(dlg->ServerChannel()->IsListening());
}

void TestStationOps::updateOutOfRange()
{
    CStationRecord record = ServerStation(u"S1"_s);
    QVERIFY(f->frame->AddStation(record, true));
    CCommDlg* dlg = f->frame->Comms().GetCommDlg(1);
    f->MakeCurrent(1);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->ServerChannel()->IsListening(), CommFixture::kWaitMs);
    // Index 2 does not exist with one station and index 0 is below the range. Both updates are
    // refused, and the timeout of 1000 ms and the running channel stay as they were.
    record.TimeOut = 5;
    QVERIFY(!f->frame->UpdateStation(2, record, true));
    QVERIFY(!f->frame->UpdateStation(0, record, true));
    QCOMPARE(dlg->timeoutMs, 1000);
    QVERIFY(dlg->ServerChannel()->IsListening());
}

// The databases took the delete of station 2 of 3: its object goes, and the
// former station 3's object answers to number 2, its channel untouched.
void TestStationOps::removedStationTakesItsObjectAlong()
{
    for (int n = 1; n <= 3; ++n) {
        CStationRecord r = ServerStation(u"S"_s + QString::number(n));
        QVERIFY(f->frame->AddStation(r, true));
    }
    QPointer<CCommDlg> second = f->frame->Comms().GetCommDlg(2);
    CCommDlg* third = f->frame->Comms().GetCommDlg(3);
    QTRY_VERIFY_WITH_TIMEOUT(second->ServerChannel()->IsListening(), CommFixture::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(third->ServerChannel()->IsListening(), CommFixture::kWaitMs);

    // Index 4 is beyond the three stations and is refused. Removing 2 shows no message box and
    // moves the third object down to number 2.
    QVERIFY(!f->frame->StationRemoved(4));
    QVERIFY(f->frame->StationRemoved(2));
    QCOMPARE(f->boxes.count(), 0);
    QCOMPARE(f->frame->GetStationCount(), 2);
    QCOMPARE(f->frame->Comms().CommDlgs().size(), size_t(2));
    QCOMPARE(f->frame->Comms().GetCommDlg(2), third);
    QCOMPARE(third->FacIndex, 2);
    CStationRecord moved;
    QVERIFY(f->frame->GetDeviceByIndex(2, moved));
    QCOMPARE(moved.FacName, u"S3"_s);
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), CommFixture::kWaitMs);
    QVERIFY(third->ServerChannel()->IsListening());
}

// While a delete is under way the station list holds still: a saved change
// and a new station are refused with a word to the operator and change
// nothing; a change kept in memory only goes on.
void TestStationOps::changesWaitWhileADeleteIsUnderWay()
{
    CStationRecord first = ServerStation(u"S1"_s);
    QVERIFY(f->frame->AddStation(first, true));
    const StationRemoval::Request request = f->frame->DeleteRequest(1, true);
    QCOMPARE(request.FacIndex, 1);
    QCOMPARE(request.count, 1);
    QCOMPARE(request.name, u"S1"_s);
    QVERIFY(request.deleteOwnRows);

    // While the flag is set, a saved update and a new station are each refused with a box, which
    // makes two boxes. The list and the stored name stay unchanged.
    f->frame->SetDeleteUnderWay(true);
    CStationRecord renamed = first;
    renamed.FacName = u"Renamed"_s;
    QVERIFY(!f->frame->UpdateStation(1, renamed, true));
    CStationRecord second = ServerStation(u"S2"_s);
    QVERIFY(!f->frame->AddStation(second, true));
    QCOMPARE(f->boxes.count(), 2);
    QCOMPARE(f->boxes.last().text, u"A device is being deleted. Try again once that is done."_s);
    QCOMPARE(f->frame->GetStationCount(), 1);
    CStationRecord stored;
    QVERIFY(f->frame->GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, u"S1"_s);
    renamed.SetCurDownloadCycle(77);
    // With false the change is kept in memory only, so it still goes through during the delete.
    QVERIFY(f->frame->UpdateStation(1, renamed, false));

    f->frame->SetDeleteUnderWay(false);
    // With the flag cleared the same add succeeds and no further box appears.
    QVERIFY(f->frame->AddStation(second, true));
    QCOMPARE(f->boxes.count(), 2);
}

// What the operator reads when a delete did not happen, or only in part: the
// sentence, and the database's own words beneath it, line by line without
// the client library's indents.
void TestStationOps::deleteOutcomeSaysWhy_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");
    // The client's text has tab indents and a final newline. The expected text below has them
    // removed and sits after a blank line.
    const QString lost = u"server closed the connection unexpectedly\n\tThis probably means the server "
                         "terminated abnormally\n\tbefore or while processing the request.\n"_s;
    const QString beneath = u"\n\nserver closed the connection unexpectedly\nThis probably means the server "
                            "terminated abnormally\nbefore or while processing the request."_s;
    QTest::newRow("deleted") << int(StationRemoval::Result::Removed) << qint64(0) << QString() << QString();
    QTest::newRow("readings wait") << int(StationRemoval::Result::Refused) << qint64(12) << QString()
                                   << u"Device \"S2\" was kept: 12 readings wait to be stored in db under the device "
                                      "numbers they were taken with, and it cannot store them now. Delete the device "
                                      "once they are stored."_s;
    QTest::newRow("refused") << int(StationRemoval::Result::Refused) << qint64(0) << lost
                             << u"Device \"S2\" was kept and nothing was changed: db could not take the delete. "
                                "What the database said:"_s + beneath;
    QTest::newRow("deleted, a database still to take it")
        << int(StationRemoval::Result::Removed) << qint64(-1) << lost
        << u"Device \"S2\" was deleted, but db could not take the change yet: it is tried again until it has, also "
           "at the next start. Until then devices cannot be changed or deleted. What the database said:"_s + beneath;
    QTest::newRow("commit not answered")
        << int(StationRemoval::Result::Unknown) << qint64(0) << u"The server gave no answer within 10 s"_s
        << u"Whether device \"S2\" was deleted is not known yet: db did not answer the commit. It is settled as soon "
           "as it answers; until then the device stays, devices cannot be changed or deleted, and new readings wait "
           "to be stored.\n\nThe server gave no answer within 10 s"_s;
    QTest::newRow("readings wait for a database not in use")
        << int(StationRemoval::Result::Refused) << qint64(-12) << QString()
        << u"Device \"S2\" was kept: 12 readings wait for db, which is not in use, under the device numbers they "
           "were taken with. Choose that database again in the Database menu; the device can be deleted once they "
           "are stored there."_s;
}

void TestStationOps::deleteOutcomeSaysWhy()
{
    QFETCH(int, result);
    QFETCH(qint64, waiting);
    QFETCH(QString, error);
    QFETCH(QString, text);
    StationRemoval::Outcome out;
    out.result = StationRemoval::Result(result);
    out.request.name = u"S2"_s;
    out.database = u"db"_s;
    // A negative count: readings that wait for a database not in use; -1
    // with Removed: the database is one that has yet to take it.
    out.waiting = std::abs(waiting);
    // For example, -12 with Refused gives waiting 12 and forOther true, which selects the "not in
    // use" sentence.
    out.forOther = waiting < 0 && out.result == StationRemoval::Result::Refused;
    if (waiting == -1 && out.result == StationRemoval::Result::Removed) {
        out.waiting = 0;
        out.unfinished = QStringList{u"db"_s};
    }
    out.error = error;
    QCOMPARE(MainFrameState::DeleteOutcomeText(out), text);
}

void TestStationOps::replyForDeletedStationIsDropped()
{
    SimStation* gone = f->sim->AddStation(2, 1);
    SimStation* stays = f->sim->AddStation(2, 2);
    gone->SetWords({111});
    stays->SetWords({222});
    // The reply of the station being removed is held back, so the removal happens while the
    // request is still under way.
    gone->behaviour.delayMs = 150;
    QVERIFY(f->PutOnPort(3, {gone, stays}));
    for (int n : {1, 2}) {
        CStationRecord r = CommFixture::Station(u"S"_s + QString::number(n), 2, n, 1);
        r.CommPort = 3;
        QVERIFY(f->AddAndStart(r));
    }
    QPointer<CCommDlg> first = f->frame->Comms().GetCommDlg(1);

    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(gone->realtimeRequests, 1, CommFixture::kWaitMs);
    QVERIFY(f->frame->StationRemoved(1));
    // The reply arrives after the removal and must not be delivered under any index.
    QTest::qWait(300);
    QVERIFY(first.isNull());
    QVERIFY(f->intake.realtime.isEmpty());

    // Index 1 now belongs to the former second station. Its word 222 comes back as 22.2.
    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);
    QCOMPARE(f->intake.realtime[0].FacIndex, 1);
    QCOMPARE(f->intake.realtime[0].record.value[0], 22.2);
}

void TestStationOps::newStationTakesTheDriversElements_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("codes");   // channels 1 … n, the rest 100
    QTest::newRow("rain gauge") << 6 << QList<int>{104};
    QTest::newRow("wind sensor") << 1 << QList<int>{108, 109};
    QTest::newRow("16-channel station: chosen by the user") << 2 << QList<int>{};
}

// A station added with no element on any channel takes the elements its
// device type fixes; one that has elements keeps them.
void TestStationOps::newStationTakesTheDriversElements()
{
    QFETCH(int, type);
    QFETCH(QList<int>, codes);
    CStationRecord bare = ServerStation(u"Bare"_s);
    bare.FacType = type;
    // 100 on every channel stands for no element, so the device type's own elements are applied.
    int none[16];
    std::fill(std::begin(none), std::end(none), 100);
    bare.SetChannelElements(none);
    QVERIFY(f->frame->AddStation(bare, true));
    CStationRecord stored;
    QVERIFY(f->frame->GetDeviceByIndex(1, stored));
    int got[16];
    stored.GetChannelElements(got, 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(got[i], i < codes.size() ? codes[i] : 100);

    // Kept as stored: reloaded from the station database.
    f->frame->InitEquInfo();
    QVERIFY(f->frame->GetDeviceByIndex(1, stored));
    stored.GetChannelElements(got, 16);
    QCOMPARE(got[0], codes.isEmpty() ? 100 : codes[0]);

    // A record as CommFixture::Station builds it already has elements 101 and 102 on its first two
    // channels, and these are kept whatever the type fixes.
    CStationRecord chosen = ServerStation(u"Chosen"_s);
    chosen.FacType = type;
    QVERIFY(f->frame->AddStation(chosen, true));
    QVERIFY(f->frame->GetDeviceByIndex(2, stored));
    stored.GetChannelElements(got, 16);
    QCOMPARE(got[0], 101);
    QCOMPARE(got[1], 102);
}

// A reading of a channel that carries no element is not a measurement of
// anything: it is stored as missing, never as the raw word.
void TestStationOps::channelWithoutElementIsStoredAsMissing()
{
    SimStation* station = f->sim->AddStation(2, 7);
    // Only the first two channels carry elements. Their words 231 and 605 give 23.1 and 60.5,
    // while the words on channels without an element, such as 10132 and 42, are stored as 32767.
    station->SetWords({231, 605, 10132, 0x7FFF, 42});
    QVERIFY(f->PutOnPort(4, {station}));
    QVERIFY(f->AddSerial(u"North"_s, 2, 7, 4));   // channels 1, 2: temperature, humidity
    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);
    const COneData record = f->intake.realtime[0].record;
    QCOMPARE(record.value[0], 23.1);
    QCOMPARE(record.value[1], 60.5);
    for (int ch = 2; ch < 16; ++ch)
        QCOMPARE(record.value[ch], 32767.0);
}

void TestStationOps::freeGroupId()
{
    // With no station the first free group is 1. With groups 1, 2, 4 and a duplicate 2 in use, the
    // smallest unused group is 3.
    QCOMPARE(f->frame->Registry().GetFreeGroupId(), 1);
    for (int group : {1, 2, 4, 2}) {
        CStationRecord r = ServerStation(u"G"_s);
        r.ord = group;
        QVERIFY(f->frame->AddStation(r, false));
    }
    QCOMPARE(f->frame->Registry().GetFreeGroupId(), 3);
}

void TestStationOps::closeAllAtShutDown()
{
    for (int n = 1; n <= 2; ++n) {
        CStationRecord r = ServerStation(u"S"_s + QString::number(n));
        QVERIFY(f->frame->AddStation(r, true));
    }
    QPointer<CCommDlg> first = f->frame->Comms().GetCommDlg(1);
    QPointer<CCommDlg> second = f->frame->Comms().GetCommDlg(2);
    QTRY_VERIFY_WITH_TIMEOUT(second->ServerChannel()->IsListening(), CommFixture::kWaitMs);

    // The list is emptied and listening stops at once, while the objects themselves are deleted
    // later.
    f->frame->CloseAllComm();
    QVERIFY(f->frame->Comms().CommDlgs().empty());
    QVERIFY(!second->ServerChannel()->IsListening());
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), CommFixture::kWaitMs);
}

CORVANE_TEST(TestStationOps)
#include "tst_stationops.moc"
