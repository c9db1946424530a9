/*
 * Drives the special-statistics dialogs of the analysis host against a temporary SQLite database
 * and program folder, with no user input. Setup::Fill writes 59 days of hourly readings for
 * station 2 plus pan water additions. Setup::Prepare binds a sheet to that station, initialises it
 * and sets a fixed date span. Each test then calls RunStatistics, waits with WaitForRun and
 * compares the list cell by cell. A RecordingMessageBox captures message boxes so tests can count
 * and read them instead of blocking, and init and cleanup force the English session language
 * around every test.
 */
#include "../shell/ShellFixture.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "RainEvapStations.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/analysis/AnalysisIds.h"
#include "core/analysis/StatisticsIds.h"
#include "core/common/Session.h"

#include "core/analysis/AnalysisDb.h"
#include "core/common/ResStrings.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/WaterAdditions.h"
#include "host/analysis/DlgSpecial.h"
#include "host/analysis/DlgYuLiangTJ.h"
#include "host/analysis/DlgZhengFaTJ.h"
#include "host/analysis/EvapDlg.h"
#include "ui/Office2003Button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {


// Collects the header text of every column, so a test can check the heading built for the chosen
// hour.
QStringList Headings(const QTableWidget* list)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out.append(list->horizontalHeaderItem(c)->text());
    return out;
}

// Reads every cell as text, row by row, so a whole result table can be compared against one
// literal in a single QCOMPARE.
QList<QStringList> Rows(const QTableWidget* list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row.append(list->item(r, c)->text());
        rows.append(row);
    }
    return rows;
}

// A program folder and a data database: station 2 with hourly rain (0.1 mm) on e3
// and an evaporation pan on e7 whose level drops 0.1 mm an hour, January and
// February 2023, and water added at 20:30 every 10th day.
struct Setup
{
    TempAppDir app;
    TempDatabases dbs;
    // Set by Fill to the SQLite file of dbs; Prepare hands it to each sheet, so Fill has to run
    // before Prepare.
    DbConnectionSettings settings;
    // Captures every message box raised while this Setup lives; tests end by checking its count to
    // show that no unexpected box appeared.
    RecordingMessageBox boxes;

    bool Fill()
    {
        settings = dbs.SqliteFile();
        AnalysisDb db;
        if (!db.Open(settings, u"test-fill"))
            return false;
        QList<DataRecord> rows;
        const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
        // 59 days × 24 hours = 1416 rows, from 2023-01-01 00:00 through 2023-02-28 23:00.
        for (int h = 0; h < 59 * 24; ++h) {
            DataRecord r;
            r.idfac = 2;
            r.time = start.addSecs(h * 3600);
            // Every other element keeps the fill value; indexes 2 and 6 hold elements 3 and 7. For
            // example, h = 20 (Jan 1 20:00) gives a pan level of 1000 − 2.0 = 998.0.
            r.values.fill(32767);
            r.values[2] = 0.1;
            r.values[6] = 1000.0 - h * 0.1;
            rows.append(r);
        }
        WaterAdditions water;
        if (!water.Open(app.folder(), u"test-fill"))
            return false;
        // d = 0, 10, …, 50 gives six additions of 1.5 mm on channel 7 at 20:30, on Jan 1, 11, 21
        // and 31 and on Feb 10 and 20.
        for (int d = 0; d < 59; d += 10)
            if (!water.Add(2, 7, start.addDays(d).addSecs(20 * 3600 + 1800), 1.5))
                return false;
        // Fill returns false at the first step that fails, so the caller's QVERIFY stops the test
        // before any dialog runs.
        return DataTableWriter(db.Connection()).Insert(DataTableWriter::Table::History, rows);
    }

    template <class Dlg>
    void Prepare(Dlg& dlg, int channel)
    {
        // The dates are set after OnInitDialog so they replace whatever the pickers were given
        // during initialisation.
        dlg.SetStation(2, channel, 1);
        dlg.SetConnectionString(settings);
        dlg.OnInitDialog();
        dlg.m_dateStart->setDate(QDate(2023, 1, 1));
        dlg.m_dateEnd->setDate(QDate(2023, 1, 5));
    }
};

} // namespace

class TestSpecialDlgs : public QObject
{
    Q_OBJECT

private slots:
    // The expected strings below are the language-1 texts; cleanup puts language 0 back for
    // whatever runs next.
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void selectorOpensTheSheetOfTheChannel();
    void rainfallSheet();
    void rainfallSave();
    void evaporationSheetRunsOnAWorker();
    void evaporationRunOfARebuiltListIsDropped();
    void evaporationRefusesAStartAfterTheEnd();
    void waterAdditionsDialog();
    void waterAdditionEntry();
    void screenshots_data();
    void screenshots();
};

// With no stations, the combos stay empty and OnOK opens nothing. With two stations, the sheet
// class, station and channel follow the chosen element, and changing the station refills the
// element combo.
void TestSpecialDlgs::selectorOpensTheSheetOfTheChannel()
{
    const TempAppDir app(TempAppDir::Contents::Empty);   // the sheets are looked at, not run
    CDlgSpecial empty(app.folder());
    empty.OnInitDialog();
    QCOMPARE(empty.m_comboStation->count(), 0);
    QCOMPARE(empty.m_comboElement->count(), 0);
    int opened = 0;
    // The runner stands in for showing the sheet, so opened counts sheets without any window
    // appearing.
    empty.SetSheetRunner([&opened](SpecialSheetDlg&) { ++opened; });
    empty.OnOK();
    QCOMPARE(opened, 0);

    CDlgSpecial dlg(app.folder());
    dlg.StationList() = {SpecialStation(3, u"Hill"_s, {3, 7}, {104, 110}, {u"Rain"_s, u"Pan"_s}),
                         SpecialStation(6, u"Lake"_s, {12}, {104}, {u"Gauge B"_s})};
    dlg.OnInitDialog();
    QStringList seen;
    dlg.SetSheetRunner([&seen](SpecialSheetDlg& sheet) {
        seen.append(QString::fromLatin1(sheet.metaObject()->className()) + u' ' + QString::number(sheet.FacIndex())
                    + u' ' + QString::number(sheet.Channel()));
    });
    QCOMPARE(dlg.m_comboStation->count(), 2);
    QCOMPARE(dlg.m_comboElement->count(), 2);
    QCOMPARE(dlg.m_comboElement->itemText(1), u"Pan"_s);
    dlg.m_comboElement->setCurrentIndex(1);
    dlg.OnOK();
    dlg.OnOK();   // the selector stays with the same channel
    dlg.m_comboStation->setCurrentIndex(1);
    QCOMPARE(dlg.m_comboElement->currentText(), u"Gauge B"_s);
    dlg.OnOK();
    QCOMPARE(seen, (QStringList{u"CDlgZhengFaTJ 3 7"_s, u"CDlgZhengFaTJ 3 7"_s, u"CDlgYuLiangTJ 6 12"_s}));
}

void TestSpecialDlgs::rainfallSheet()
{
    Setup setup;
    QVERIFY(setup.Fill());
    CDlgYuLiangTJ dlg;
    setup.Prepare(dlg, 3);
    // Index 20 of the hour combo is the 20:00 boundary. Each day then sums 24 hourly readings of
    // 0.1 mm, giving 2.4, and the expected list starts at Jan 2.
    QCOMPARE(dlg.m_comboHour->currentIndex(), 20);
    QCOMPARE(dlg.TableName(), u"dHistory"_s);
    dlg.RunStatistics();
    // The button stays disabled while a run is active, so a second run cannot start; WaitForRun
    // blocks until the rows are in the list.
    QVERIFY(dlg.IsRunning());
    QVERIFY(!dlg.m_btnStatistics->isEnabled());
    dlg.WaitForRun();
    QVERIFY(dlg.m_btnStatistics->isEnabled());
    QCOMPARE(Rows(dlg.m_list), (QList<QStringList>{{u"2023/01/02"_s, u"2.4"_s},
                                                   {u"2023/01/03"_s, u"2.4"_s},
                                                   {u"2023/01/04"_s, u"2.4"_s},
                                                   {u"2023/01/05"_s, u"2.4"_s}}));
    QCOMPARE(dlg.StatusText(), u"A total of 4 items"_s);
    // A new hour clears the list and names itself in the heading.
    dlg.m_comboHour->setCurrentIndex(8);
    QCOMPARE(dlg.m_list->rowCount(), 0);
    QCOMPARE(Headings(dlg.m_list).value(1), u"Total rainfall (mm) from 08:00 the previous day to 08:00"_s);
    // Start after end: no row.
    dlg.m_dateStart->setDate(QDate(2023, 1, 6));
    // With the start date past the end date, the rainfall sheet starts no run, shows no box, and
    // only reports zero items.
    dlg.RunStatistics();
    dlg.WaitForRun();
    QCOMPARE(dlg.m_list->rowCount(), 0);
    QCOMPARE(dlg.StatusText(), u"A total of 0 items"_s);
    QCOMPARE(setup.boxes.count(), 0);
}

void TestSpecialDlgs::rainfallSave()
{
    Setup setup;
    QVERIFY(setup.Fill());
    CDlgYuLiangTJ dlg;
    setup.Prepare(dlg, 3);
    int asked = 0;
    QString path;
    dlg.SetPathChooser([&](const QString&, const QString&) {
        ++asked;
        return path;
    });
    // With the list still empty, saving shows kStrListEmpty and returns before the path chooser is
    // asked; printing an empty list raises the second box.
    QVERIFY(!dlg.SaveAsText());
    QCOMPARE(setup.boxes.last().text, LoadResString(AnalysisIds::kStrListEmpty));
    QCOMPARE(asked, 0);
    dlg.PrintList();
    QCOMPARE(setup.boxes.count(), 2);
    dlg.RunStatistics();
    dlg.WaitForRun();
    // Printing shows the same list.
    const ListPrinter::Sheet printed = dlg.PrintSheet();
    QCOMPARE(printed.title, u"Daily rainfall totals - Total 4 items"_s);
    QCOMPARE(printed.headings, dlg.List().headings);
    QCOMPARE(printed.rows, 4);
    QCOMPARE(printed.cell(3, 0), u"2023/01/05"_s);
    // The .TXT file is a titled, dash-ruled text with space-padded columns and CRLF line ends,
    // closed by a "Compiled on" line; the .XLS file below holds tab-separated cells.
    path = setup.dbs.folder() + u"/rain.TXT"_s;
    QVERIFY(dlg.SaveAsText());
    QFile text(path);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray bytes = text.readAll();
    QVERIFY(bytes.startsWith("Daily rainfall totals - Total 4 items \r\n-----------------------------------------\r\n"
                             "Date            Total rainfall (mm) from 20:00 the previous day to 20:00            \r\n"));
    QVERIFY(bytes.contains("\r\n2023/01/05  2.4  \r\n--------------------------------------------------\r\nCompiled on "));
    QCOMPARE(dlg.StatusText(), LoadResString(AnalysisIds::kStrExportDone));
    path = setup.dbs.folder() + u"/rain.XLS"_s;
    QVERIFY(dlg.SaveAsText());
    QFile sheet(path);
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QVERIFY(sheet.readAll().contains("2023/01/02\t2.4\t\r\n"));
    // A folder that is not there: the error is shown, the status stays.
    path = setup.dbs.folder() + u"/none/rain.txt"_s;
    // The status is cleared first, so the later check shows that the failed save did not set
    // kStrExportDone.
    dlg.m_status->clear();
    QVERIFY(!dlg.SaveAsText());
    QCOMPARE(setup.boxes.count(), 3);
    QVERIFY(dlg.StatusText() != LoadResString(AnalysisIds::kStrExportDone));
}

void TestSpecialDlgs::evaporationSheetRunsOnAWorker()
{
    Setup setup;
    QVERIFY(setup.Fill());
    CDlgZhengFaTJ dlg(setup.app.folder());
    setup.Prepare(dlg, 7);
    // Daily mode lists date, level at the start, level at the end, water added and evaporation.
    QCOMPARE(dlg.m_list->columnCount(), 5);
    dlg.RunStatistics();
    QVERIFY(dlg.IsRunning());
    // Every input that could change or restart the run is disabled until the run ends.
    for (QWidget* input : std::initializer_list<QWidget*>{dlg.m_comboHour, dlg.m_comboTable, dlg.m_dateStart,
                                                          dlg.m_btnStatistics, dlg.m_btnSave, dlg.m_radioMonthly})
        QVERIFY(!input->isEnabled());
    dlg.WaitForRun();
    QVERIFY(!dlg.IsRunning());
    QVERIFY(dlg.m_btnStatistics->isEnabled());
    // January 1 at 20:00 had 1.5 mm added; the level drops 2.4 mm a day.
    QCOMPARE(Rows(dlg.m_list), (QList<QStringList>{{u"2023/01/02"_s, u"998.0"_s, u"995.6"_s, u"1.5"_s, u"3.9"_s},
                                                   {u"2023/01/03"_s, u"995.6"_s, u"993.2"_s, u"0.0"_s, u"2.4"_s},
                                                   {u"2023/01/04"_s, u"993.2"_s, u"990.8"_s, u"0.0"_s, u"2.4"_s}}));
    QCOMPARE(dlg.StatusText(), u"A total of 3 records."_s);

    // Clicking monthly clears the list and switches the date pickers to year and month.
    dlg.m_radioMonthly->click();
    QCOMPARE(dlg.m_list->rowCount(), 0);
    QCOMPARE(dlg.m_dateStart->displayFormat(), u"yyyy/MM"_s);
    dlg.m_dateEnd->setDate(QDate(2023, 2, 1));
    dlg.RunStatistics();
    dlg.WaitForRun();
    // January: 30 pairs (2 … 31) with the water of the 1st, 11th and 21st; February: 28 pairs
    // with the water of January 31st, February 10th and 20th.
    QCOMPARE(Rows(dlg.m_list), (QList<QStringList>{{u"2023/01"_s, u"76.5"_s}, {u"2023/02"_s, u"71.7"_s}}));
    QCOMPARE(setup.boxes.count(), 0);
}

void TestSpecialDlgs::evaporationRunOfARebuiltListIsDropped()
{
    Setup setup;
    QVERIFY(setup.Fill());
    CDlgZhengFaTJ dlg(setup.app.folder());
    setup.Prepare(dlg, 7);
    dlg.RunStatistics();
    // SetMonthly during a run ends it at once. The 200 ms wait gives any late result time to
    // arrive, and the empty two-column monthly list shows it was dropped.
    dlg.SetMonthly(true);   // the list is rebuilt while the run is active
    QVERIFY(!dlg.IsRunning());
    QVERIFY(dlg.m_btnStatistics->isEnabled());
    QTest::qWait(200);
    QCOMPARE(dlg.m_list->rowCount(), 0);
    QCOMPARE(dlg.m_list->columnCount(), 2);
    // Closing while a run is active ends it: its rows never come.
    dlg.RunStatistics();
    // reject behaves the same way: the run ends before the call returns, and nothing reaches the
    // list afterwards.
    dlg.reject();
    QVERIFY(!dlg.IsRunning());
    QTest::qWait(200);
    QCOMPARE(dlg.m_list->rowCount(), 0);
    QCOMPARE(setup.boxes.count(), 0);
}

void TestSpecialDlgs::evaporationRefusesAStartAfterTheEnd()
{
    Setup setup;
    QVERIFY(setup.Fill());
    CDlgZhengFaTJ dlg(setup.app.folder());
    setup.Prepare(dlg, 7);
    // In daily mode, Jan 20 to Jan 10 is refused with kStrStartAfterEnd and no run starts.
    dlg.m_dateStart->setDate(QDate(2023, 1, 20));
    dlg.m_dateEnd->setDate(QDate(2023, 1, 10));
    dlg.RunStatistics();
    QVERIFY(!dlg.IsRunning());
    QCOMPARE(setup.boxes.last().text, LoadResString(StatisticsIds::kStrStartAfterEnd));
    // By month, the same month passes.
    dlg.SetMonthly(true);
    dlg.RunStatistics();
    QVERIFY(dlg.IsRunning());
    dlg.WaitForRun();
    QCOMPARE(Rows(dlg.m_list).size(), 1);
    QCOMPARE(setup.boxes.count(), 1);
}

void TestSpecialDlgs::waterAdditionsDialog()
{
    TempAppDir app;
    RecordingMessageBox boxes;
    // The first dialog lives in its own block, so the second one reads the additions back from the
    // program folder rather than from the earlier dialog.
    const QDateTime t(QDate(2015, 7, 1), QTime(8, 0));
    {
        CEvapDlg dlg(app.folder());
        dlg.SetStation(2, 3);
        dlg.OnInitDialog();
        QCOMPARE(dlg.m_list->topLevelItemCount(), 0);
        QVERIFY(dlg.AddWater(t, 0.2));
        QCOMPARE(dlg.m_list->topLevelItem(0)->text(0), u"2015-07-01 08:00:00"_s);
        // A freshly added row shows the bare amount, while a row read back on opening shows "0.2
        // mm".
        QCOMPARE(dlg.m_list->topLevelItem(0)->text(1), u"0.2"_s);
        // Delete with no selected row returns false and asks for a selection with
        // kStrSelectColumn.
        QVERIFY(!dlg.OnDelete());
        QCOMPARE(boxes.last().text, LoadResString(AnalysisIds::kStrSelectColumn));
    }
    WaterAdditions water;
    QVERIFY(water.Open(app.folder(), u"test"));
    // This addition shares the time but not the channel, so it must neither appear in the
    // channel-3 list nor be removed along with that row.
    QVERIFY(water.Add(2, 4, t, 5.0));   // the same time on another channel
    CEvapDlg dlg(app.folder());
    dlg.SetStation(2, 3);
    dlg.OnInitDialog();
    QCOMPARE(dlg.m_list->topLevelItemCount(), 1);
    QCOMPARE(dlg.m_list->topLevelItem(0)->text(1), u"0.2 mm"_s);
    dlg.m_list->setCurrentItem(dlg.m_list->topLevelItem(0));
    QVERIFY(dlg.OnDelete());
    QCOMPARE(dlg.m_list->topLevelItemCount(), 0);
    QList<WaterAdditions::Addition> left;
    QVERIFY(water.List(2, 3, left));
    QVERIFY(left.isEmpty());
    QVERIFY(water.List(2, 4, left));
    QCOMPARE(left.size(), 1);
    // The only box is the one from the delete without a selection.
    QCOMPARE(boxes.count(), 1);
}

void TestSpecialDlgs::waterAdditionEntry()
{
    RecordingMessageBox boxes;
    CEvapAddDlg dlg;
    // The entry dialog starts out using computer time, with an amount of 0.2.
    QVERIFY(dlg.m_checkComputerTime->isChecked());
    QCOMPARE(dlg.m_editAmount->text(), u"0.2"_s);
    QCOMPARE(dlg.m_picker->displayFormat(), u"yyyy/MM/dd HH:mm:ss"_s);
    dlg.m_editAmount->clear();
    // An empty amount is refused with kStrBadWaterAmount, and the dialog stays open with result 0.
    dlg.OnOK();
    QCOMPARE(boxes.last().text, LoadResString(AnalysisIds::kStrBadWaterAmount));
    QCOMPARE(dlg.result(), 0);
    // Unchecked, the picked time stays as set; letters count as 0.
    dlg.SetComputerTime(false);
    const QDateTime picked(QDate(2015, 7, 1), QTime(8, 0, 5));
    dlg.m_picker->setDateTime(picked);
    // Waiting more than a second means a picker that still followed the clock would no longer
    // equal picked.
    QTest::qWait(1200);
    dlg.m_editAmount->setText(u"abc"_s);
    dlg.OnOK();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Time(), picked);
    // Text that is not a number is accepted as 0.0 rather than refused.
    QCOMPARE(dlg.Amount(), 0.0);
}

void TestSpecialDlgs::screenshots_data()
{
    // Each row is a Session language code: 0 gives the _zh files and 1 the _en files.
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestSpecialDlgs::screenshots()
{
    QFETCH(int, language);
    // The scope sets this row's language over the one chosen in init, for the rest of this
    // function only.
    const Session::Scope session(Session::WithLanguage(language));
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    Setup setup;
    QVERIFY(setup.Fill());

    CDlgSpecial selector(setup.app.folder());
    // One station whose two elements open the rainfall and evaporation sheets, named in the row's
    // language.
    selector.StationList() = {SpecialStation(2, language == 0 ? u"湖边站"_s : u"Lake"_s, {3, 7}, {104, 110},
                                      language == 0 ? QStringList{u"雨量"_s, u"蒸发"_s}
                                                    : QStringList{u"Rainfall"_s, u"Evaporation"_s})};
    selector.OnInitDialog();
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QVERIFY(SaveScreenshot(selector.grab().toImage(), u"special_selector"_s + suffix));

    CDlgYuLiangTJ rain;
    setup.Prepare(rain, 3);
    rain.m_dateEnd->setDate(QDate(2023, 1, 20));
    rain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rain));
    rain.RunStatistics();
    rain.WaitForRun();
    // The rainfall sheet is captured after a run over Jan 1–20, at the screen sizes
    // SaveAtScreenSizes derives from kUsualSize.
    QVERIFY(SaveAtScreenSizes(&rain, CDlgYuLiangTJ::kUsualSize, u"special_rainfall"_s, suffix));

    CDlgZhengFaTJ evaporation(setup.app.folder());
    setup.Prepare(evaporation, 7);
    evaporation.m_dateEnd->setDate(QDate(2023, 1, 20));
    evaporation.show();
    QVERIFY(QTest::qWaitForWindowExposed(&evaporation));
    evaporation.RunStatistics();
    evaporation.WaitForRun();
    QVERIFY(SaveAtScreenSizes(&evaporation, CDlgZhengFaTJ::kUsualSize, u"special_evaporation_daily"_s, suffix));
    // The same evaporation dialog is switched to monthly and run over Jan–Feb for a second set of
    // images.
    evaporation.SetMonthly(true);
    evaporation.m_dateEnd->setDate(QDate(2023, 2, 20));
    evaporation.RunStatistics();
    evaporation.WaitForRun();
    QVERIFY(SaveAtScreenSizes(&evaporation, CDlgZhengFaTJ::kUsualSize, u"special_evaporation_monthly"_s, suffix));

    CEvapDlg water(setup.app.folder());
    // Channel 7 carries the six additions written by Fill, so the list in this image is filled.
    water.SetStation(2, 7);
    water.OnInitDialog();
    water.show();
    QVERIFY(QTest::qWaitForWindowExposed(&water));
    QVERIFY(SaveScreenshot(water.grab().toImage(), u"pan_water"_s + suffix));
    CEvapAddDlg add;
    add.show();
    QVERIFY(QTest::qWaitForWindowExposed(&add));
    QVERIFY(SaveScreenshot(add.grab().toImage(), u"pan_water_add"_s + suffix));
    // None of the dialogs raised a message box while being run and captured.
    QCOMPARE(setup.boxes.count(), 0);
}

CORVANE_TEST(TestSpecialDlgs)
#include "tst_rainevapdlgs.moc"
