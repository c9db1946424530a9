/*
 * Drives the history tab against a real frame state built by CommFixture. Most tests add stations,
 * construct CHisDataFormView on the frame, its status and comms, then call OnInitialUpdate and
 * OnStationChanged with STATION_SELECT before acting, because the list, timers and controls are
 * read only after those calls. Results are read back through the view's List, Control,
 * RunningTimers and TimerPeriod, through signal spies, and, for a download, through the rows
 * counted in both history tables. The fixture is rebuilt in init for every test and released in
 * cleanup, which also sets the session back to language 1.
 */
#include "CommFixture.h"
#include "OpenIntake.h"
#include "RecordAt.h"
#include "ShellFixture.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/monitor/MonitorIds.h"

#include "host/monitor/HisDataFormView.h"
#include "host/shell/CorvaneApp.h"
#include "core/acquisition/StationComms.h"
#include "core/common/ResStrings.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Port number given both to PutOnPort and to AddSerial, so the serial station added as Hill
// reaches the simulated station; the two calls must use the same value.
constexpr int kPort = 3;

// Counts the rows of dHistory through its own named connection, so it works on the data file and
// on the web copy alike. Returns -1 when the connection does not open or the query fails, so a
// comparison with an expected count fails instead of passing as zero.
int HistoryRowCount(const DbConnectionSettings& settings)
{
    DbConnection conn;
    if (!conn.Open(settings, u"test-history-count", DbKind::None))
        return -1;
    QSqlQuery q(conn.Db());
    return q.exec(u"SELECT count(*) FROM dHistory"_s) && q.next() ? q.value(0).toInt() : -1;
}

// Builds a valid record at 2024-05-17 08:<minute> whose first value is temp; the other values keep
// what RecordAt gives them, so Record(21, 32767.0) is listed at 08:21:00.
COneData Record(int minute, double temp)
{
    COneData r = RecordAt(2024, 5, 17, 8, minute);
    r.valid = 1;
    r.value[0] = temp;
    return r;
}

// Joins a list row's columns with '|', e.g. "2024-05-17 08:11:00|20.1|50.1", so a whole row is
// checked in one comparison.
QString CellTexts(const QTreeWidgetItem* item)
{
    QStringList cells;
    for (int c = 0; c < item->columnCount(); ++c)
        cells.append(item->text(c));
    return cells.join(u'|');
}

} // namespace

// The history tab over the real frame state: a download from a simulated
// station listed and stored, the per-station timers, the timed-download
// settings, and the list's cap.
class TestHisDataFormView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadListsAndStoresEveryBatch();
    void timersFollowTheStations();
    void timedDownloadAndCycleAreSaved();
    void listIsEmptiedPastTheCap();
    void countTextKeepsClearOfTheControls_data();
    void countTextKeepsClearOfTheControls();
    void onlyTheCurrentStationsTickEmptiesTheList();
    void screenshots_data();
    void screenshots();

private:
    CStationRecord AddStation(const QString& name, int timed, int cycle);

    // Rebuilt in init and reset in cleanup, so no station, timer or setting carries over from one
    // test to the next.
    std::unique_ptr<CommFixture> f;
};

void TestHisDataFormView::init()
{
    f = std::make_unique<CommFixture>(CommFixture::Setup::Frame);
    QVERIFY(f->app.isValid());
}

void TestHisDataFormView::cleanup()
{
    f.reset();
    // Tests that switch language also call ApplyLanguage(1) themselves before they end, so the
    // texts and the session agree again.
    Session::Set(Session::WithLanguage(1));
}

// Adds a station with the given timed-download flag and cycle in seconds, then reads the record
// back from the frame at the last index, which is the one just added, so callers get the record as
// the frame stores it.
CStationRecord TestHisDataFormView::AddStation(const QString& name, int timed, int cycle)
{
    CStationRecord r = CommFixture::Station(name, 1, 1, 2);
    r.SetHisTimedDownload(timed);
    r.SetHisDownloadCycle(cycle);
    f->Add(r);
    f->frame->GetDeviceByIndex(f->frame->GetStationCount(), r);
    return r;
}

void TestHisDataFormView::downloadListsAndStoresEveryBatch()
{
    // The simulated station holds two history batches of 3 and 2 records, so a finished download
    // must leave 3 + 2 = 5 rows in the list and in each history table.
    SimStation* station = f->sim->AddStation(1, 5);
    station->AddHistoryBatch(CommFixture::HistoryBatch(3, 0));
    station->AddHistoryBatch(CommFixture::HistoryBatch(2, 10));
    QVERIFY(f->PutOnPort(kPort, {station}));
    QVERIFY(f->AddSerial(u"Hill"_s, 1, 5, kPort));
    f->MakeCurrent(1);

    TempDatabases dbs;
    const DbConnectionSettings data = dbs.SqliteFile();
    // A local intake on a fresh SQLite file replaces the fixture's own, so the stored rows can be
    // counted in this test's own files.
    RealtimeIntake intake(f->frame->Registry(), f->frame->Status(), f->app.folder(), f->app.log());
    QVERIFY(OpenIntake(intake, data, RealtimeIntake::WebDataDbSettings(f->app.folder())));
    f->comms->SetRecordIntake(&intake);

    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    // The frame's historyData signal is forwarded to the view with a pointer to the batch; the
    // view is the connection's context, so the connection ends with it.
    connect(f->frame.get(), &MainFrameState::historyData, &view,
            [&view](int FacIndex, const QList<COneData>& batch) { view.OnHistoryData(FacIndex, &batch); });
    view.OnInitialUpdate();
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    QCOMPARE(view.List()->columnCount(), 3);
    // Before any download the count label shows the zero-count resource string.
    QCOMPARE(static_cast<QLabel*>(view.Control(CHisDataFormView::IDC_COUNT))->text(), LoadResString(MonitorIds::kStrHistoryCountZero));

    static_cast<QPushButton*>(view.Control(CHisDataFormView::IDC_DOWNLOAD))->click();
    const QString finished = u"[Hill] Download history data: Download finished!"_s;
    // The download runs in the background; its end is seen as this final status line, and only
    // then are the list and both tables checked.
    QTRY_VERIFY_WITH_TIMEOUT(f->LastStatus() == finished, CommFixture::kWaitMs);
    QCOMPARE(view.List()->topLevelItemCount(), 5);
    // The fifth row is the last record of the second batch, so rows are appended in the order they
    // arrive.
    QCOMPARE(CellTexts(view.List()->topLevelItem(4)), u"2024-05-17 08:11:00|20.1|50.1"_s);
    QCOMPARE(static_cast<QLabel*>(view.Control(CHisDataFormView::IDC_COUNT))->text(), u"Downloaded 5 history records"_s);
    QCOMPARE(HistoryRowCount(data), 5);
    QCOMPARE(HistoryRowCount(RealtimeIntake::WebDataDbSettings(f->app.folder())), 5);

    // A batch of another station, a missing batch and an invalid record show nothing.
    QCOMPARE(view.OnHistoryData(1, nullptr), -1);
    COneData month13 = Record(30, 1.0);
    month13.month = 13;
    const QList<COneData> other{Record(20, 1.0)};
    // Only the month-13 record is dropped: the list grows by one, and the record whose first value
    // is 32767 is listed with '-' in both value columns.
    const QList<COneData> mixed{month13, Record(21, 32767.0)};
    // Station 2 is not the shown station, so its batch adds no row.
    view.OnHistoryData(2, &other);
    view.OnHistoryData(1, &mixed);
    QCOMPARE(view.List()->topLevelItemCount(), 6);
    QCOMPARE(CellTexts(view.List()->topLevelItem(5)), u"2024-05-17 08:21:00|-|-"_s);
    // Gives comms back the fixture's intake, so it holds no pointer to the local intake once that
    // goes out of scope.
    f->comms->SetRecordIntake(&f->intake);
}

void TestHisDataFormView::timersFollowTheStations()
{
    // Two of the three stations have timed download on; the third has it off and gets no timer.
    AddStation(u"One"_s, 1, 120);
    const CStationRecord two = AddStation(u"Two"_s, 1, 30);
    AddStation(u"Three"_s, 0, 60);
    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    QSignalSpy tree(&view, &CHisDataFormView::historyAutoDownloadChanged);
    view.OnInitialUpdate();
    QCOMPARE(view.RunningTimers(), QList<int>({1, 2}));
    // Periods are the cycle in milliseconds: a 120 s cycle gives 120000.
    QCOMPARE(view.TimerPeriod(1), 120000);
    QCOMPARE(view.TimerPeriod(2), 30000);
    // OnInitialUpdate reports each station's timed state once, three signals in all, the last
    // being station 3 with false.
    QCOMPARE(tree.size(), 3);
    QCOMPARE(tree[2], QVariantList({3, false}));

    // Station 2 goes; the station that is number 2 now has no timed download.
    QVERIFY(f->frame->StationRemoved(2));
    // After station 2 is removed, the former station 3 is numbered 2 and has timed download off,
    // so only station 1's timer remains.
    view.OnStationChanged(two, STATION_DELETE);
    QCOMPARE(view.RunningTimers(), QList<int>({1}));
}

void TestHisDataFormView::timedDownloadAndCycleAreSaved()
{
    AddStation(u"One"_s, 0, 75);
    f->MakeCurrent(1);
    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.OnInitialUpdate();
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    auto* minutes = static_cast<QLineEdit*>(view.Control(CHisDataFormView::IDC_MINUTES));
    auto* seconds = static_cast<QLineEdit*>(view.Control(CHisDataFormView::IDC_SECONDS));
    auto* timed = static_cast<QCheckBox*>(view.Control(CHisDataFormView::IDC_TIMED));
    // A 75-second cycle is shown split as 1 minute and 15 seconds; with timed download off the
    // fields are enabled and no timer runs.
    QCOMPARE(minutes->text(), u"1"_s);
    QCOMPARE(seconds->text(), u"15"_s);
    QVERIFY(minutes->isEnabled());
    QVERIFY(view.RunningTimers().isEmpty());

    // Cycle texts: refused with their messages, then saved.
    struct Case { QString min, sec; unsigned message; int stored; };
    // Each case holds the two texts, the expected message id (0 for none) and the cycle stored
    // afterwards. An empty minute field and a zero cycle are refused and leave 75; the same 1:15
    // is accepted but changes nothing; 2:05 stores 2*60+5 = 125.
    const QList<Case> cases = {{u""_s, u"5"_s, MonitorIds::kStrSetDownloadTiming, 75},
                               {u"0"_s, u"0"_s, MonitorIds::kStrSetCorrectTime, 75}, {u"1"_s, u"15"_s, 0, 75},
                               {u"2"_s, u"5"_s, 0, 125}};
    QSignalSpy cycleShown(&view, &CHisDataFormView::historyCycleChanged);
    for (const Case& c : cases) {
        f->boxes.clear();
        minutes->setText(c.min);
        seconds->setText(c.sec);
        // The edit is committed through the minutes field's editingFinished, as when the user
        // leaves the field.
        emit minutes->editingFinished();
        QCOMPARE(f->boxes.count(), c.message ? 1 : 0);
        if (c.message)
            QCOMPARE(f->boxes.last().text, LoadResString(c.message));
        CStationRecord stored;
        QVERIFY(f->frame->GetDeviceByIndex(1, stored));
        QCOMPARE(stored.GetHisDownloadCycle(), c.stored);
    }
    // Only the 2:05 case changes the cycle, so historyCycleChanged fires once, with station 1, 2
    // minutes and 5 seconds.
    QCOMPARE(cycleShown.size(), 1);
    QCOMPARE(cycleShown[0], QVariantList({1, 2, 5}));

    // The box switches the timer with the station's cycle and locks the cycle.
    QSignalSpy tree(&view, &CHisDataFormView::historyAutoDownloadChanged);
    // Turning timed download on is saved both in the frame's record and in the status's current
    // station, and starts station 1's timer at 125 s; the cycle field and the download button are
    // disabled while it runs.
    timed->click();
    CStationRecord stored;
    QVERIFY(f->frame->GetDeviceByIndex(1, stored));
    QCOMPARE(stored.GetHisTimedDownload(), 1);
    QCOMPARE(f->frame->Status().CurStation().GetHisTimedDownload(), 1);
    QCOMPARE(view.TimerPeriod(1), 125000);
    QVERIFY(!minutes->isEnabled() && !view.Control(CHisDataFormView::IDC_DOWNLOAD)->isEnabled());
    timed->click();
    QVERIFY(view.RunningTimers().isEmpty());
    QVERIFY(minutes->isEnabled());
    QCOMPARE(tree.size(), 2);
    // Each click reports the station's state, two signals in all, the second switching station 1
    // off.
    QCOMPARE(tree[1], QVariantList({1, false}));
}

void TestHisDataFormView::listIsEmptiedPastTheCap()
{
    AddStation(u"One"_s, 0, 60);
    f->MakeCurrent(1);
    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    const COneData r = Record(0, 1.0);
    // Filled to exactly kMaxRows; the next row empties the list, yet the count label keeps the
    // running total of kMaxRows + 1, which the check below expects as 100001.
    for (int i = 0; i < CHisDataFormView::kMaxRows; ++i)
        view.AddHistoryRow(1, r);
    QCOMPARE(view.List()->topLevelItemCount(), CHisDataFormView::kMaxRows);
    view.AddHistoryRow(1, r);
    QCOMPARE(view.List()->topLevelItemCount(), 0);
    QCOMPARE(static_cast<QLabel*>(view.Control(CHisDataFormView::IDC_COUNT))->text(),
             u"Downloaded 100001 history records"_s);
}

void TestHisDataFormView::countTextKeepsClearOfTheControls_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("width");
    // Three widths for each of the two languages, 0 Chinese and 1 English, six rows in all.
    for (const int width : {560, 760, 1400}) {
        QTest::addRow("Chinese %d", width) << 0 << width;
        QTest::addRow("English %d", width) << 1 << width;
    }
}

void TestHisDataFormView::countTextKeepsClearOfTheControls()
{
    QFETCH(int, language);
    QFETCH(int, width);
    const Session::Scope session(Session::WithLanguage(language));
    // The session scope restores the session language when the test ends; the texts applied here
    // are set back to English by the last step.
    CCorvaneApp::ApplyLanguage(language);
    AddStation(u"Hill"_s, 0, 300);
    f->MakeCurrent(1);
    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.resize(width, 420);
    view.OnInitialUpdate();
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto* count = static_cast<const QLabel*>(view.Control(CHisDataFormView::IDC_COUNT));
    // The count label must be wide enough for its whole text and must not overlap the cycle label,
    // the minutes field or the download button, with the list placed below it.
    QVERIFY(count->width() >= count->fontMetrics().horizontalAdvance(count->text()));
    for (const int id : {CHisDataFormView::IDC_CYCLE_LABEL, CHisDataFormView::IDC_MINUTES,
                         CHisDataFormView::IDC_DOWNLOAD})
        QVERIFY2(!count->geometry().intersects(view.Control(id)->geometry()), qPrintable(count->text()));
    QVERIFY(view.List()->y() > count->geometry().bottom());
    // The widest page keeps the text on the row of controls.
    if (width == 1400)
        QCOMPARE(count->y(), view.Control(CHisDataFormView::IDC_TIMED)->y());
    CCorvaneApp::ApplyLanguage(1);
}

void TestHisDataFormView::onlyTheCurrentStationsTickEmptiesTheList()
{
    AddStation(u"One"_s, 1, 600);
    // Station 2's one-second cycle makes its timer tick during the wait while station 1 is the one
    // shown.
    AddStation(u"Two"_s, 1, 1);
    f->MakeCurrent(1);
    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.OnInitialUpdate();
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    for (int minute = 0; minute < 3; ++minute)
        view.AddHistoryRow(1, Record(minute, 1.0));
    QCOMPARE(view.TimerPeriod(2), 1000);
    // Station 2's download starts and ends in the background: station 1's rows stay.
    QTest::qWait(1500);
    QCOMPARE(view.List()->topLevelItemCount(), 3);

    // With station 2 shown, its own tick starts a fresh list.
    f->MakeCurrent(2);
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    // Once station 2 is current, the row added for it is listed, and its next tick within 2.5 s
    // empties the list.
    view.AddHistoryRow(2, Record(0, 1.0));
    QCOMPARE(view.List()->topLevelItemCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(view.List()->topLevelItemCount(), 0, 2500);
}

void TestHisDataFormView::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestHisDataFormView::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    // Timed download is on with a 300 s cycle, so the shot shows the cycle fields locked.
    AddStation(language == 0 ? u"东山"_s : u"East hill"_s, 1, 300);
    f->MakeCurrent(1);
    CHisDataFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.resize(900, 420);
    view.OnInitialUpdate();
    view.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    QList<COneData> batch;
    for (int i = 0; i < 12; ++i) {
        // Twelve records at minutes 0 to 55, temperatures rising by 0.37 from 18.0; record 4
        // carries 32767 as its second value.
        COneData r = Record(i * 5, 18.0 + i * 0.37);
        r.value[1] = i == 4 ? 32767.0 : 60.0 + i;
        batch.append(r);
    }
    view.OnHistoryData(1, &batch);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The row of controls stays clear of the count text and within the page.
    const QWidget* label = view.Control(CHisDataFormView::IDC_CYCLE_LABEL);
    const QWidget* count = view.Control(CHisDataFormView::IDC_COUNT);
    // The cycle label must start to the right of the end of the count text, and the download
    // button must end inside the page.
    QVERIFY(label->x() > count->x() + count->fontMetrics().horizontalAdvance(static_cast<const QLabel*>(count)->text()));
    QVERIFY(view.Control(CHisDataFormView::IDC_DOWNLOAD)->geometry().right() < view.width());
    QVERIFY(SaveScreenshot(&view, language == 0 ? u"history_zh"_s : u"history_en"_s));
    CCorvaneApp::ApplyLanguage(1);
}

CORVANE_TEST(TestHisDataFormView)
#include "tst_hisdataformview.moc"
