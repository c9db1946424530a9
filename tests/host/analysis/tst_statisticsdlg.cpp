/*
 * Tests the statistics dialog and the wind rose dialog by driving them through their setters
 * instead of clicks, while a RecordingMessageBox keeps the boxes they raise so the tests can count
 * and read them. Most tests fill a temporary SQLite database with the fixture station's rows, set
 * table, element, kind and span, start a run with OnViewResults and block on WaitForResults, then
 * check the list cells, status text and buttons. Every test starts in English and cleanup returns
 * the session to language 0; the screenshot tests pick their own language with a Session::Scope.
 * The rose dialogs all build their control through the registry file that initTestCase writes once
 * for the class.
 */
#include "../shell/ShellFixture.h"
#include "RecordingMessageBox.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"
#include "core/common/Session.h"

#include "core/analysis/StatisticsIds.h"
#include "core/common/ResStrings.h"
#include "core/controls/ControlRegistrar.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "host/analysis/DataCountDlg.h"
#include "host/analysis/RoseDlg.h"
#include "host/controls/ControlSite.h"
#include "ui/MyTabCtrl.h"
#include "ui/Office2003Button.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace StatisticsIds;

namespace {

// Counts days from 1 January 2023 as day 1, in local time: Day(35) is 4 February 00:00 and Day(31,
// 23, 59) is the last minute of January.
QDateTime Day(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2023, 1, 1).addDays(day - 1), QTime(hour, minute, 0));
}

// For language 0 the station and its element names are replaced by Chinese ones so the screenshots
// show names in the dialog's language; any other language keeps the fixture descriptor unchanged.
CStationEqu Station(int language)
{
    CStationEqu station = YearFixture::Descriptor();
    if (language == 0) {
        station.FacName = u"观测站"_s;
        station.EleNames = {u"气温"_s, u"相对湿度"_s, u"气压"_s, u"雨量"_s, u"风速"_s, u"风向"_s};
    }
    return station;
}

// A SQLite data database with the fixture station's samples in dHistory.
struct Fixture
{
    TempDatabases dbs;
    DbConnectionSettings settings;
    QString error;

    // Writes `minutes` history rows for station 1 from the year start into data.db; an open
    // failure takes its text from the connection, otherwise YearFixture::Fill reports into
    // `error`.
    bool Fill(qint64 minutes)
    {
        settings = dbs.SqliteFile(u"data.db"_s);
        DbConnection conn;
        if (!conn.Open(settings, u"test-fill", DbKind::Data)) {
            error = conn.LastError();
            return false;
        }
        return YearFixture::Fill(conn, DataTableWriter::Table::History, 1, YearFixture::YearStart(), minutes, 60,
                                 &error);
    }
};

} // namespace

// The statistics dialog: elements and kinds set the columns, the worker fills the
// list, export writes it, closing during a run stops the worker.
class TestDataCountDlg : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void columnsFollowElementAndKind();
    void monthlyRainSumsAndExport();
    void noElementIsToldNotQueried();
    void closingDuringRunStopsWorker();
    void runDefiningInputsWaitForTheRun();
    void screenshots_data();
    void screenshots();
};

void TestDataCountDlg::columnsFollowElementAndKind()
{
    CDataCountDlg dlg;
    dlg.StationList() << Station(1);
    dlg.OnInitDialog();
    // Before any kind is chosen the list has a period column and one figure column, headed by the
    // first element with its unit.
    QCOMPARE(dlg.Results().ListColumnCount(), 2);
    QCOMPARE(dlg.Results().ListHeading(1), u"Air temperature (℃)"_s);
    // The month kind widens the list to four columns and switches the start edit to a year and
    // month format.
    dlg.SelectKind(Statistics::kMonths);
    QCOMPARE(dlg.Results().ListColumnCount(), 4);
    QCOMPARE(dlg.Results().ListHeading(0), u"Month"_s);
    QCOMPARE(dlg.Results().ListHeading(3), u"Average value (℃)"_s);
    QCOMPARE(dlg.m_timeStart->displayFormat(), u"yyyy/MM"_s);
    dlg.SelectElement(3);   // rain: the sum only
    QCOMPARE(dlg.Results().ListColumnCount(), 2);
    QCOMPARE(dlg.Results().ListHeading(1), u"Total (mm)"_s);
}

void TestDataCountDlg::monthlyRainSumsAndExport()
{
    Fixture fx;
    // Forty days of rows, so the span from day 3 to day 35 touches January and February and gives
    // two month rows although neither month is covered in full.
    QVERIFY2(fx.Fill(40 * 1440), qPrintable(fx.error));
    RecordingMessageBox boxes;
    CDataCountDlg dlg;
    dlg.SetConnectionString(fx.settings);
    dlg.StationList() << Station(1);
    dlg.OnInitDialog();
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.SelectElement(3);
    dlg.SelectKind(Statistics::kMonths);
    dlg.SetSpan(Day(3), Day(35));
    // OnViewResults returns true once the worker has started; the View button stays disabled until
    // its report arrives, which WaitForResults waits for.
    QVERIFY(dlg.OnViewResults());
    QVERIFY(!dlg.m_btnView->isEnabled());
    QCOMPARE(dlg.StatusText(), u"The data is being counted......"_s);
    dlg.WaitForResults();
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(dlg.m_btnView->isEnabled());
    QCOMPARE(dlg.Results().ListRowCount(), 2);
    QCOMPARE(dlg.Results().ListCell(0, 0), u"2023/01"_s);
    QCOMPARE(dlg.Results().ListCell(1, 0), u"2023/02"_s);
    QCOMPARE(dlg.StatusText(), u"A total of 2 records."_s);

    // The sum of January equals the daily sums of its days.
    dlg.SelectKind(Statistics::kDays);
    // The span now holds only January, so the day run gives 31 rows and the month run that follows
    // reuses the same span and yields January alone.
    dlg.SetSpan(Day(1), Day(31, 23, 59));
    QVERIFY(dlg.OnViewResults());
    dlg.WaitForResults();
    QCOMPARE(dlg.Results().ListRowCount(), 31);
    double days = 0;
    for (const Statistics::PeriodStat& s : dlg.Results().Current().stats)
        days += s.sum;
    dlg.SelectKind(Statistics::kMonths);
    QVERIFY(dlg.OnViewResults());
    dlg.WaitForResults();
    // The month total must match the summed daily totals within 1e-6, and its cell shows it with
    // one decimal, as the export check below also expects.
    QVERIFY(qAbs(dlg.Results().Current().stats[0].sum - days) < 1e-6);
    QCOMPARE(dlg.Results().ListCell(0, 1), QString::number(days, 'f', 1));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"stats.xls"_s);
    // The injected chooser replaces the file dialog and returns the path directly; the exported
    // text is tab-separated with a trailing tab before each CRLF.
    dlg.SetPathChooser([&](const QString&, const QString&) { return path; });
    QVERIFY(dlg.ExportList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(u"Month\tTotal (mm)\t\r\n2023/01\t"_s + QString::number(days, 'f', 1) + u"\t\r\n"_s));
    // A name typed without suffix gets the one the filter promises.
    const QString bare = dir.filePath(u"stat_noext"_s);
    dlg.SetPathChooser([&](const QString&, const QString&) { return bare; });
    QVERIFY(dlg.ExportList());
    QVERIFY(QFile::exists(bare + u".xls"_s));
    QVERIFY(!QFile::exists(bare));
}

void TestDataCountDlg::noElementIsToldNotQueried()
{
    RecordingMessageBox boxes;
    CDataCountDlg dlg;
    // A station with no elements: the dialog refuses the run, shows kStrNoElement exactly once and
    // starts no worker.
    CStationEqu empty;
    empty.FacIndex = 1;
    empty.FacName = u"Empty"_s;
    dlg.StationList() << empty;
    dlg.OnInitDialog();
    QVERIFY(!dlg.OnViewResults());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, LoadResString(kStrNoElement));
    QVERIFY(!dlg.IsRunning());
    // An empty list is not exported.
    QVERIFY(!dlg.ExportList());
    QCOMPARE(boxes.boxes().last().text, u"No record currently available"_s);
}

void TestDataCountDlg::closingDuringRunStopsWorker()
{
    Fixture fx;
    // Sixty days at ten-minute periods keeps the worker busy long enough that reject lands while
    // it runs; reject must end the run at once, leaving View enabled.
    QVERIFY2(fx.Fill(60 * 1440), qPrintable(fx.error));
    RecordingMessageBox boxes;
    auto* dlg = new CDataCountDlg;
    dlg->SetConnectionString(fx.settings);
    dlg->StationList() << Station(1);
    dlg->OnInitDialog();
    dlg->m_comboTable->setCurrentIndex(1);
    dlg->SelectKind(Statistics::kTenMinutes);
    dlg->SetSpan(Day(1), Day(60, 23, 59));
    dlg->show();
    QVERIFY(dlg->OnViewResults());
    dlg->reject();
    QVERIFY(!dlg->IsRunning());
    QVERIFY(dlg->m_btnView->isEnabled());
    delete dlg;
    // The worker's late report has nowhere to go and does no harm.
    QCoreApplication::processEvents();
    QVERIFY(boxes.boxes().isEmpty());
}

void TestDataCountDlg::runDefiningInputsWaitForTheRun()
{
    Fixture fx;
    QVERIFY2(fx.Fill(40 * 1440), qPrintable(fx.error));
    RecordingMessageBox boxes;
    CDataCountDlg dlg;
    dlg.SetConnectionString(fx.settings);
    CStationEqu second = Station(1);
    second.FacIndex = 2;
    second.FacName = u"Second"_s;
    // Two stations, so the station box has a real choice to lock.
    dlg.StationList() << Station(1) << second;
    dlg.OnInitDialog();
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.SelectElement(0);
    dlg.SelectKind(Statistics::kMonths);
    dlg.SetSpan(Day(1), Day(35));
    QVERIFY(dlg.OnViewResults());
    // Nothing that says what is being computed can change under the run.
    const QList<QWidget*> inputs{dlg.m_comboStation, dlg.m_comboTable, dlg.m_comboElement, dlg.m_timeStart,
                                 dlg.m_timeEnd, dlg.m_kinds};
    for (QWidget* input : inputs)
        QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
    // A change that comes all the same (not through the disabled boxes) does not
    // relabel the run's figures: the list is headed by what was computed.
    dlg.SelectElement(3);
    dlg.WaitForResults();
    for (QWidget* input : inputs)
        QVERIFY2(input->isEnabled(), qPrintable(input->objectName()));
    // The headings still follow element 0 with the month kind: four columns with the maximum in
    // column 1, and two rows for days 1 to 35.
    QCOMPARE(dlg.Results().ListColumnCount(), 4);
    QCOMPARE(dlg.Results().ListHeading(1), u"Maximum value (℃)"_s);
    QCOMPARE(dlg.Results().ListRowCount(), 2);
    QVERIFY(boxes.boxes().isEmpty());
}

void TestDataCountDlg::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestDataCountDlg::screenshots()
{
    QFETCH(int, language);
    // The scope sets the language only for this test's body; cleanup sets language 0 again
    // afterwards.
    const Session::Scope session(Session::WithLanguage(language));
    Fixture fx;
    // A full year of rows gives twelve month rows for a span from day 1 to day 365.
    QVERIFY2(fx.Fill(YearFixture::kYearRows), qPrintable(fx.error));
    RecordingMessageBox boxes;
    CDataCountDlg dlg;
    dlg.SetConnectionString(fx.settings);
    dlg.StationList() << Station(language);
    dlg.OnInitDialog();
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.SelectKind(Statistics::kMonths);
    dlg.SetSpan(Day(1), Day(365, 23, 59));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.OnViewResults());
    dlg.WaitForResults();
    QCOMPARE(dlg.Results().ListRowCount(), 12);
    QCoreApplication::processEvents();
    QVERIFY(SaveAtScreenSizes(&dlg, CDataCountDlg::kUsualSize, u"statistics"_s, language == 0 ? u"_zh"_s : u"_en"_s));

    // Hours are shown as hours; one of them is one record.
    dlg.SelectKind(Statistics::kHours);
    // A span from 10:00 to 10:59 on 2 January holds one hour, so one row; the Chinese texts use
    // the hour suffix form and the English ones a clock time.
    dlg.SetSpan(Day(2, 10), Day(2, 10, 59));
    QVERIFY(dlg.OnViewResults());
    dlg.WaitForResults();
    QCOMPARE(dlg.Results().ListRowCount(), 1);
    QCOMPARE(dlg.Results().ListCell(0, 0), language == 0 ? u"2023-01-02 10时"_s : u"2023-01-02 10:00"_s);
    QCOMPARE(dlg.StatusText(), language == 0 ? u"共1条记录。"_s : u"A total of 1 record."_s);
    QCOMPARE(dlg.m_timeStart->text(), language == 0 ? u"2023年01月02日 10时"_s : u"2023/01/02 10:00"_s);
    QCoreApplication::processEvents();
    QVERIFY(SaveScreenshot(&dlg, u"statistics_hour"_s + (language == 0 ? u"_zh"_s : u"_en"_s)));
}

// The wind rose dialog: the 18 rows from the tally and the roses in the control.
class TestRoseDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void rowsAndRoseOfSpan();
    void stationWithoutWindShowsNoRecord();
    void opensWithinTheScreen();
    void screenshots_data();
    void screenshots();

private:
    QTemporaryDir m_dir;
    QString m_registry;
};

void TestRoseDlg::initTestCase()
{
    // The registry file lives in the class's temporary directory, so it lasts for all of the
    // class's tests and every ControlFactory here reads it; the module is looked up beside the
    // test binary.
    m_registry = m_dir.filePath(u"classes.reg"_s);
    const QString module = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"Vantrel.so"_s);
    QCOMPARE(ControlRegistrar::RunEntryPoint(module, m_registry, false), ComResult::S_OK);
}

void TestRoseDlg::rowsAndRoseOfSpan()
{
    TempDatabases dbs;
    const DbConnectionSettings settings = dbs.SqliteFile();
    {
        DbConnection conn;
        QVERIFY(conn.Open(settings, u"test-fill", DbKind::Data));
        // Three east readings of 1, 2 and 3 m/s, one calm, one with a missing direction.
        QList<DataRecord> rows;
        // Column 0 is speed and column 1 direction, stored in channels 4 and 5; every other
        // channel gets the same value the fifth row uses for its missing direction.
        const double values[][2] = {{1, 90}, {2, 91}, {3, 100}, {0, 200}, {5, 32767}};
        for (int i = 0; i < 5; ++i) {
            DataRecord r;
            r.idfac = 1;
            // The five rows are one minute apart from 12:00 on day 10, so the span ending at 12:04
            // holds all of them.
            r.time = Day(10, 12, i);
            r.values.fill(32767.0);
            r.values[4] = values[i][0];
            r.values[5] = values[i][1];
            rows << r;
        }
        QVERIFY(DataTableWriter(conn).Insert(DataTableWriter::Table::Current, rows));
    }
    RecordingMessageBox boxes;
    CRoseDlg dlg{ControlFactory(m_registry)};
    dlg.SetConnectionString(settings);
    dlg.StationList() << Station(1);
    dlg.OnInitDialog();
    QVERIFY(dlg.Page()->IsInitialised());
    dlg.SetSpan(Day(10), Day(10, 12, 4));
    dlg.OnViewResults();
    QVERIFY(dlg.IsRunning());
    QVERIFY(!dlg.m_btnView->isEnabled());
    dlg.WaitForResults();
    QVERIFY(dlg.m_btnView->isEnabled());
    QVERIFY(boxes.boxes().isEmpty());
    // 90, 91 and 100 degrees all fall in row 4: three readings, 3 of the 4 counted rows give
    // 75.00%, and (1 + 2 + 3) / 3 gives 2.00m/s.
    const QStringList east{dlg.Cell(4, 1), dlg.Cell(4, 2), dlg.Cell(4, 3)};
    QCOMPARE(east, (QStringList{u"3"_s, u"75.00%"_s, u"2.00m/s"_s}));
    // Row 16 holds the calm reading: 1 of 4 is 25.00% at 0.00m/s; row 0 has no readings, so its
    // speed shows "-".
    QCOMPARE((QStringList{dlg.Cell(16, 1), dlg.Cell(16, 2), dlg.Cell(16, 3)}),
             (QStringList{u"1"_s, u"25.00%"_s, u"0.00m/s"_s}));
    QCOMPARE((QStringList{dlg.Cell(0, 1), dlg.Cell(0, 2), dlg.Cell(0, 3)}),
             (QStringList{u"0"_s, u"0.00%"_s, u"-"_s}));
    // The total counts 4 because the row without direction is left out; its mean speed is (1 + 2 +
    // 3 + 0) / 4 = 1.50m/s.
    QCOMPARE((QStringList{dlg.Cell(17, 0), dlg.Cell(17, 1), dlg.Cell(17, 2), dlg.Cell(17, 3)}),
             (QStringList{u"Total"_s, u"4"_s, u"-"_s, u"1.50m/s"_s}));
    QCOMPARE(dlg.StatusText(), u"That period holds 4 records."_s);
    QCOMPARE(dlg.MeanSpeeds()[4], 2.0);
    QCOMPARE(dlg.Frequencies()[16], 25.0);

    // The frequency tab colours and plots the frequencies.
    dlg.m_tab->setCurrentIndex(1);
    QVariant color;
    // On the frequency tab the control's property 1 must hold the dialog's frequency colour.
    QCOMPARE(dlg.Page()->Site()->Control()->GetProperty(1, &color), ComResult::S_OK);
    QCOMPARE(quint32(color.toInt()), CRoseDlg::kFrequencyColor);

    // A span without readings: the no-record text, the last result kept for the tabs.
    dlg.SetSpan(Day(11), Day(12));
    dlg.OnViewResults();
    dlg.WaitForResults();
    QCOMPARE(dlg.StatusText(), u"No record is available for that period"_s);
    // The table shows "-" for the empty span while Frequencies still returns the previous run's
    // 75.
    QCOMPARE(dlg.Cell(4, 1), u"-"_s);
    QCOMPARE(dlg.Frequencies()[4], 75.0);

    dlg.SetSpan(Day(12), Day(11));
    dlg.OnViewResults();
    // A reversed span is refused before any run starts; the count of 1 also shows that no earlier
    // step raised a box.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, u"Please select the correct start and stop time!"_s);
}

void TestRoseDlg::stationWithoutWindShowsNoRecord()
{
    TempDatabases dbs;
    RecordingMessageBox boxes;
    CRoseDlg dlg{ControlFactory(m_registry)};
    dlg.SetConnectionString(dbs.SqliteFile());
    CStationEqu station = Station(1);
    station.EleCodes[4] = 101;   // no speed channel any more
    dlg.StationList() << station;
    dlg.OnInitDialog();
    // The database is empty and the station lacks a speed channel; the dialog must report no
    // record in its status text and raise no box.
    dlg.OnViewResults();
    QCOMPARE(dlg.StatusText(), u"No record is available for that period"_s);
    QVERIFY(boxes.boxes().isEmpty());
}

// Wider than the screen it opens on (the offscreen one), the dialog fills
// that screen, title bar and buttons inside it. (The screenshots show that it
// needs no more than a 1024 × 700 screen has, in either language.)
void TestRoseDlg::opensWithinTheScreen()
{
    TempDatabases dbs;
    CRoseDlg dlg{ControlFactory(m_registry)};
    dlg.SetConnectionString(dbs.SqliteFile());
    dlg.StationList() << Station(1);
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // availableGeometry leaves out the screen's panels; both the whole frame and the View button's
    // bottom-right corner must lie inside it.
    const QRect room = dlg.screen()->availableGeometry();
    const QRect frame = dlg.frameGeometry();
    QVERIFY2(room.contains(frame),
             qPrintable(u"%1 x %2 at %3, %4"_s.arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())));
    QVERIFY(room.contains(dlg.m_btnView->mapToGlobal(dlg.m_btnView->rect().bottomRight())));
}

void TestRoseDlg::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestRoseDlg::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    Fixture fx;
    QVERIFY2(fx.Fill(YearFixture::kYearRows), qPrintable(fx.error));
    RecordingMessageBox boxes;
    CRoseDlg dlg{ControlFactory(m_registry)};
    dlg.SetConnectionString(fx.settings);
    dlg.StationList() << Station(language);
    dlg.OnInitDialog();
    dlg.m_comboTable->setCurrentIndex(1);
    // The span's start is left out of it: the year's first reading needs the minute before.
    dlg.SetSpan(Day(1).addSecs(-60), Day(365, 23, 59));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The dialog's own background, not the style's grey.
    QCOMPARE(dlg.grab().toImage().pixel(1, 1), qRgb(0xEC, 0xE9, 0xD8));
    dlg.OnViewResults();
    dlg.WaitForResults();
    QVERIFY(boxes.boxes().isEmpty());
    // The total must equal every row of the year, which the span starting a minute early secures.
    QCOMPARE(dlg.Cell(17, 1), QString::number(YearFixture::kYearRows));
    QCoreApplication::processEvents();
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    QVERIFY(SaveAtScreenSizes(&dlg, CRoseDlg::kUsualSize, u"windrose"_s, suffix));
    // Tab 1 is the frequency rose, captured after its repaint events are processed.
    dlg.m_tab->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QVERIFY(SaveScreenshot(&dlg, u"windrose_frequency"_s + suffix));
}

CORVANE_TEST(TestDataCountDlg)
CORVANE_TEST(TestRoseDlg)
#include "tst_statisticsdlg.moc"
