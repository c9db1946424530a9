/*
 * Tests the data query dialog and the list printer it prints through, against temporary SQLite or
 * PostgreSQL databases filled by the year fixture. The helpers in the anonymous namespace fill a
 * database and set up a dialog over it. Setup::Fill must run before Setup::Prepare, and Prepare
 * must run before any query. Other helpers choose a history span and run it, count rows with SQL,
 * and count the pages of a written PDF. Reads and deletes finish later, so each test either polls
 * with QTRY or calls FinishReading before it checks rows, status text, buttons or the messages
 * caught by RecordingMessageBox. The printing tests build ListPrinter sheets directly or from the
 * dialog and check layout plans, painted text boxes, PDF page counts, cancelling and the preview
 * page cap.
 */
#include "../shell/ShellFixture.h"
#include "RecordingMessageBox.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"
#include "core/common/Session.h"

#include "core/analysis/AnalysisIds.h"
#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "host/analysis/DataQueryDlg.h"
#include "host/shell/MainFrame.h"
#include "ui/ListPrinter.h"
#include "ui/ProgramStart.h"
#include "ui/Office2003Button.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace AnalysisIds;

namespace {

// A list of one channel whose every value is 1.0.
ListPrinter::Sheet OneValueList(qsizetype rows)
{
    // The cell callback ignores both row and column, so the time column reads "1.0" too. A test
    // that needs real times replaces `cell`, as unmeasuredWideCellIsSetSmaller does.
    ListPrinter::Sheet sheet;
    sheet.title = u"T"_s;
    sheet.headings = {u"Recording time"_s, u"v"_s};
    sheet.rows = rows;
    sheet.cell = [](qsizetype, int) { return u"1.0"_s; };
    return sheet;
}

QDateTime Minute(int minutes)
{
    // Counts minutes from the fixture's year start and multiplies in qint64. For example,
    // Minute(4999) is 299940 seconds, or 3 days 11 h 19 min, after the start.
    return YearFixture::YearStart().addSecs(qint64(minutes) * 60);
}

qint64 Rows(const DbConnectionSettings& settings, const QString& sql)
{
    // Opens its own connection for each count, so it sees what the dialog has committed. It
    // returns -1 when the open fails, the query fails or no row comes back, so a comparison with a
    // real count fails instead of passing.
    DbConnection conn;
    if (!conn.Open(settings, u"test-count", DbKind::None))
        return -1;
    QSqlQuery q(conn.Db());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

int PdfPages(const QString& path)
{
    // Returns -1 when the file cannot be opened.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Reads the raw bytes as Latin-1 so that every byte maps to one character for the regular
    // expression.
    const QString text = QString::fromLatin1(file.readAll());
    // Counts page objects by their "/Type /Page" entry. The negative lookahead leaves out "/Type
    // /Pages", the node of the page tree.
    return int(text.count(QRegularExpression(u"/Type\\s*/Page(?!s)"_s)));
}

// The dialog over a fresh data database whose station 1 holds `minutes` history
// samples from the fixture's first minute, and a few real-time ones.
struct Setup
{
    // Provides the fresh database whose settings Fill stores in `settings`.
    TempDatabases dbs;
    DbConnectionSettings settings;
    // Holds the failure text from Fresh, from opening the connection or from YearFixture::Fill.
    // Tests print it through QVERIFY2.
    QString error;

    bool Fill(DbEngine engine, int minutes)
    {
        // For PostgreSQL, an empty database name from Fresh counts as failure. Fill then returns
        // false with whatever error Fresh left.
        settings = dbs.Fresh(engine, &error);
        if (engine == DbEngine::Postgres && settings.database.isEmpty())
            return false;
        DbConnection conn;
        if (!conn.Open(settings, u"test-fill", DbKind::Data)) {
            error = conn.LastError();
            return false;
        }
        // Writes `minutes` history rows for station 1 from the year start with a step of 60, then
        // 10 real-time rows. The && skips the real-time fill once the history fill fails.
        // queryReadsInPortions relies on these 10 rows.
        return YearFixture::Fill(conn, DataTableWriter::Table::History, 1, YearFixture::YearStart(), minutes, 60, &error)
            && YearFixture::Fill(conn, DataTableWriter::Table::Current, 1, YearFixture::YearStart(), 10, 60, &error);
    }

    // Applies the connection, the station list and the superuser flag before OnInitDialog, which
    // comes last so the dialog is built from them. The second station, number 2, has no element
    // names; combo index 1 selects it.
    void Prepare(CDataQueryDlg& dlg, bool superuser = true) const
    {
        dlg.SetConnectionString(settings);
        CStationEqu bare;
        bare.FacIndex = 2;
        bare.FacName = u"No elements"_s;
        dlg.StationList() = {YearFixture::Descriptor(1), bare};
        dlg.SetSuperuser(superuser);
        dlg.OnInitDialog();
    }
};

// Queries the history rows of the first `minutes` minutes.
void QueryHistory(CDataQueryDlg& dlg, int minutes)
{
    // Index 1 of the table combo is the history table; index 0 is the real-time table. The end is
    // Minute(minutes - 1) because the span includes both ends, so 30 minutes ask for minutes 0 to
    // 29, which is 30 rows.
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(minutes - 1));
    dlg.RunQuery();
}

// The Chinese names of the fixture's elements, as the installation's catalogue gives them.
void ChineseNames(CDataQueryDlg& dlg)
{
    // Changes the names in the dialog's own station list, then selects station 0 again so the
    // dialog picks up the new names.
    CStationEqu& station = dlg.StationList()[0];
    station.EleNames = {u"气温"_s, u"相对湿度"_s, u"气压"_s, u"雨量"_s, u"风速"_s, u"风向"_s};
    dlg.SelectStation(0);
}

// The printed list of `dlg` widened to `channels` value columns by repeating its
// own, as a station of that many channels prints.
ListPrinter::Sheet Widened(CDataQueryDlg& dlg, int channels)
{
    // Keeps the title, rows and page header of the dialog's own sheet and replaces only the
    // headings and the cell callback.
    ListPrinter::Sheet sheet = dlg.PrintSheet();
    const QStringList own = sheet.headings;
    // n is the number of value columns in the dialog's own list, its headings less the time
    // column.
    const int n = int(own.size()) - 1;
    sheet.headings = {own[0]};
    for (int c = 1; c <= channels; ++c)
        sheet.headings << own[(c - 1) % n + 1];
    // Captures `dlg` by reference, so the returned sheet can only be printed while the dialog
    // exists. Column 0 stays the time.
    sheet.cell = [&dlg, n](qsizetype row, int column) {
        return dlg.Model().ListCell(row, column == 0 ? 0 : (column - 1) % n + 1);
    };
    return sheet;
}

} // namespace

// The data query as the operator uses it: query, scroll, delete, export, back up,
// clear repeated times, print.
class TestDataQueryDlg : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts in session language 1, which screenshots_data names English. Tests that
    // need another language open a Session::Scope.
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup()
    {
        // Resets the language and the user permission to 0 after each test. This undoes
        // dataMenuOpensTheQuery's ordinary user.
        Session::Set({.language = 0, .userPerm = 0});
    }
    void dataMenuOpensTheQuery();
    void queryReadsInPortions_data() { engines(); }
    void queryReadsInPortions();
    void stationChangeEndsTheRead();
    void deleteActsOnTheListedQuery_data() { engines(); }
    void deleteActsOnTheListedQuery();
    void deleteNeedsTheSuperuserAndReportsFailure();
    void exportAndBackupFromTheButtons();
    void backupOfRepeatedTimesSaysWhatToDo();
    void printedPagesNameTheQuery();
    void wideListsStayReadable();
    void printedTextStaysInItsBox_data();
    void printedTextStaysInItsBox();
    void unmeasuredWideCellIsSetSmaller();
    void longPdfCanBeCancelled();
    void longListSavedAsPdfStays();
    void stationWithoutElements();
    void pdfPagesFollowTheRows_data();
    void pdfPagesFollowTheRows();
    void printingIsCappedWithAWayToPdf();
    void previewFitsTheScreen();
    void screenshots_data();
    void screenshots();

private:
    static void engines();
    // The year, filled once for both languages.
    std::unique_ptr<Setup> m_year;
};

// Supplies the shared data rows for the two tests that run on both engines. The PostgreSQL row is
// skipped by CORVANE_SKIP_WITHOUT_SERVER.
void TestDataQueryDlg::engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

void TestDataQueryDlg::dataMenuOpensTheQuery()
{
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    // Writes the fixture stations so the main frame builds its station list from them.
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    // User permission 1 is an ordinary user, which is why the delete button is expected to be
    // disabled.
    Session::Set(Session::WithUserPerm(1));   // an ordinary user
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    QAction* command = frame.Command(HostIds::kCmdDataQuery);
    QVERIFY(command && command->isEnabled());
    QStringList names;
    bool shown = false;
    // Starts true so that the final check fails unless the dialog really reported the delete
    // button as disabled.
    bool deleteOffered = true;
    // The zero timer fires inside the modal loop that trigger() starts. It reads the open dialog,
    // then rejects it so that trigger() returns. `shown` stays false when no CDataQueryDlg is the
    // active modal widget.
    QTimer::singleShot(0, &frame, [&] {
        if (auto* dlg = qobject_cast<CDataQueryDlg*>(QApplication::activeModalWidget())) {
            shown = true;
            for (const CStationEqu& station : dlg->StationList())
                names << QString::number(station.FacIndex) + u' ' + station.FacName;
            deleteOffered = dlg->m_btnDelete->isEnabled();
            dlg->reject();
        }
    });
    command->trigger();
    QVERIFY(shown);
    QStringList expected;
    const QList<FixtureStation> stations = ShellFixture::Stations();
    // The dialog numbers stations from 1 in fixture order, followed by the fixture's name.
    for (int i = 0; i < stations.size(); ++i)
        expected << QString::number(i + 1) + u' ' + stations[i].name;
    QCOMPARE(names, expected);
    QVERIFY(!deleteOffered);
}

void TestDataQueryDlg::queryReadsInPortions()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    Setup setup;
    QVERIFY2(setup.Fill(engine, 5000), qPrintable(setup.error));
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    // Seven columns are the time plus the fixture's six elements, the same six ChineseNames
    // renames.
    QCOMPARE(dlg.Model().columnCount(), 7);
    QCOMPARE(dlg.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"Air temperature (℃)"_s);

    dlg.m_comboTable->setCurrentIndex(1);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(4999));
    QList<int> listed;
    // Records the size of each rowsInserted batch, so the test can check how the rows arrive.
    connect(&dlg.Model(), &QAbstractItemModel::rowsInserted, &dlg,
            [&listed](const QModelIndex&, int first, int last) { listed.append(last - first + 1); });
    dlg.RunQuery();
    // The rows are read on a worker while the buttons wait: the first screen
    // comes first, the rest follows.
    QVERIFY(dlg.IsReading());
    QVERIFY(!dlg.m_btnExport->isEnabled());
    QCOMPARE(dlg.StatusText(), LoadResString(kStrQuerying));
    QCOMPARE(dlg.Model().rowCount(), 0);
    // Polls until the worker has finished.
    QTRY_VERIFY(!dlg.IsReading());
    // The 5000 rows arrive in two inserts: kPortion rows first, then the remaining 5000 -
    // kPortion.
    QCOMPARE(listed, (QList<int>{int(DataQueryModel::kPortion), 5000 - int(DataQueryModel::kPortion)}));
    QCOMPARE(dlg.Model().rowCount(), 5000);
    QVERIFY(dlg.m_btnExport->isEnabled() && dlg.m_btnDelete->isEnabled());
    QCOMPARE(dlg.StatusText(), u"A total of 5000 records."_s);
    // Row 4999 is Minute(4999), the last minute of the span.
    QCOMPARE(dlg.Model().ListCell(4999, 0), u"2023-01-04 11:19:00"_s);
    QCOMPARE(boxes.count(), 0);

    // The real-time table holds its own rows.
    dlg.m_comboTable->setCurrentIndex(0);
    dlg.RunQuery();
    // FinishReading lets the read end before the rows are counted. Only the fixture's 10 real-time
    // rows fall in the span.
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 10);

    // Start after end: refused, the list emptied.
    QVERIFY(dlg.Model().rowCount() > 0);
    dlg.m_timeStart->setDateTime(Minute(10));
    dlg.m_timeEnd->setDateTime(Minute(9));
    dlg.RunQuery();
    QCOMPARE(boxes.last().text, LoadResString(kStrStartAfterEnd));
    QCOMPARE(dlg.Model().rowCount(), 0);
}

void TestDataQueryDlg::stationChangeEndsTheRead()
{
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 20000), qPrintable(setup.error));
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    // 20000 rows keep the read running long enough to change station in the middle of it.
    QueryHistory(dlg, 20000);
    QVERIFY(dlg.IsReading());
    QVERIFY(!dlg.m_btnQuery->isEnabled());
    // Another station while the rows still come: the read ends, the dialog is usable.
    dlg.m_comboStation->setCurrentIndex(1);
    QVERIFY(!dlg.IsReading());
    QCOMPARE(dlg.Model().rowCount(), 0);
    // Every list button, delete included, is enabled again once the read has ended, because
    // Prepare made this user a superuser.
    for (COffice2003Button* button : {dlg.m_btnQuery, dlg.m_btnExport, dlg.m_btnPrint, dlg.m_btnDelete,
                                      dlg.m_btnBackup, dlg.m_btnClear})
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    QVERIFY(dlg.StatusText() != LoadResString(kStrQuerying));
    // Nothing of the ended read arrives later.
    QTest::qWait(50);
    QCOMPARE(dlg.Model().rowCount(), 0);
    QCOMPARE(boxes.count(), 0);
    // The station chosen now is queried as usual.
    dlg.m_comboStation->setCurrentIndex(0);
    dlg.RunQuery();
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 20000);
    QVERIFY(dlg.m_btnQuery->isEnabled());
}

void TestDataQueryDlg::deleteActsOnTheListedQuery()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    Setup setup;
    QVERIFY2(setup.Fill(engine, 100), qPrintable(setup.error));
    // Every message box is first answered with Cancel.
    RecordingMessageBox boxes(IDCANCEL);
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.m_timeStart->setDateTime(Minute(10));
    dlg.m_timeEnd->setDateTime(Minute(19));
    dlg.RunQuery();
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 10);
    // Cancel keeps everything.
    QVERIFY(!dlg.DeleteData());
    QCOMPARE(boxes.last().text, LoadResString(kStrDeleteQuestion));
    QCOMPARE(Rows(setup.settings, u"SELECT COUNT(*) FROM dHistory"_s), 100);
    // After the table and the pickers changed, the delete still removes what the list shows.
    dlg.m_comboTable->setCurrentIndex(0);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(99));
    boxes.setAnswer(IDOK);
    QVERIFY(dlg.DeleteData());
    // The delete runs in the background like a read: the status shows the deleting text and
    // querying is disabled until it ends.
    QVERIFY(dlg.IsDeleting());
    QCOMPARE(dlg.StatusText(), LoadResString(kStrDeleting));
    QVERIFY(!dlg.m_btnQuery->isEnabled());
    // FinishReading also waits for the delete. Minutes 10 to 19 are gone: 90 history rows remain,
    // the 10 before minute 10 are untouched, and all 10 real-time rows stay.
    dlg.FinishReading();
    QCOMPARE(Rows(setup.settings, u"SELECT COUNT(*) FROM dHistory"_s), 90);
    QCOMPARE(Rows(setup.settings, u"SELECT COUNT(*) FROM dCurrent"_s), 10);
    QCOMPARE(Rows(setup.settings, u"SELECT COUNT(*) FROM dHistory WHERE \"time\" < '2023-01-01 00:10:00'"_s), 10);
    QCOMPARE(dlg.Model().rowCount(), 0);
    QCOMPARE(dlg.StatusText(), LoadResString(kStrDeleteDone));
    // An empty list has nothing to delete.
    QVERIFY(!dlg.DeleteData());
    QCOMPARE(boxes.last().text, LoadResString(kStrListEmpty));
}

void TestDataQueryDlg::deleteNeedsTheSuperuserAndReportsFailure()
{
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 30), qPrintable(setup.error));
    // Every box is answered with OK, so only the permission and the database can stop the delete.
    RecordingMessageBox boxes(IDOK);
    {
        CDataQueryDlg dlg;
        // Prepares the dialog with superuser false.
        setup.Prepare(dlg, false);
        dlg.m_comboTable->setCurrentIndex(1);
        dlg.m_timeStart->setDateTime(Minute(0));
        dlg.m_timeEnd->setDateTime(Minute(29));
        dlg.RunQuery();
        dlg.FinishReading();
        QVERIFY(!dlg.m_btnDelete->isEnabled());
        QVERIFY(dlg.m_btnExport->isEnabled());
        // Without superuser rights, DeleteData returns false even when called directly, and the
        // table keeps its 30 rows.
        QVERIFY(!dlg.DeleteData());
        QCOMPARE(Rows(setup.settings, u"SELECT COUNT(*) FROM dHistory"_s), 30);
    }
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    QueryHistory(dlg, 30);
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 30);
    const QString before = dlg.StatusText();
    {
        // The database refuses the delete.
        DbConnection conn;
        QVERIFY(conn.Open(setup.settings, u"test-refuse", DbKind::None));
        // A SQLite trigger that aborts every DELETE on dHistory with the message "refused".
        QVERIFY(conn.Exec(u"CREATE TRIGGER refuse BEFORE DELETE ON dHistory BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    }
    // DeleteData returns true because the delete was started. The failure only appears after
    // FinishReading, in a box that starts with the failure text, includes the database's message
    // and carries the error icon.
    QVERIFY(dlg.DeleteData());
    dlg.FinishReading();
    QVERIFY(boxes.last().text.startsWith(LoadResString(kStrDeleteFailed)));
    QVERIFY(boxes.last().text.contains(u"refused"_s));
    QVERIFY(boxes.last().type & MB_ICONERROR);
    // After the failure, the list, the status and the query button are as they were before the
    // delete.
    QCOMPARE(dlg.Model().rowCount(), 30);
    QCOMPARE(dlg.StatusText(), before);
    QVERIFY(dlg.m_btnQuery->isEnabled());
}

void TestDataQueryDlg::exportAndBackupFromTheButtons()
{
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 20), qPrintable(setup.error));
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    QTemporaryDir dir;
    QString chosen;
    QString offered;
    // Replaces the file dialog. It records the name offered and returns `chosen`, and an empty
    // `chosen` stands for a cancelled dialog.
    dlg.SetPathChooser([&](const QString& name, const QString&) {
        offered = name;
        return chosen;
    });
    // Nothing listed yet.
    QVERIFY(!dlg.ExportList());
    QCOMPARE(boxes.last().text, LoadResString(kStrListEmpty));

    dlg.m_comboTable->setCurrentIndex(1);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(19));
    dlg.RunQuery();
    dlg.FinishReading();
    chosen = dir.filePath(u"list.xls"_s);
    QVERIFY(dlg.ExportList());
    // The offered name is 14 digits plus the extension of the kind of file.
    QVERIFY(QRegularExpression(u"^\\d{14}\\.xls$"_s).match(offered).hasMatch());
    QCOMPARE(dlg.StatusText(), LoadResString(kStrExportDone));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 23);   // title, headings, 20 rows, footer
    // The export starts with a UTF-8 byte order mark, and its lines end in CR LF, so the \r stays
    // after splitting on \n.
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBF" "Data query table\r"));
    QVERIFY(lines[22].startsWith("Compiled on "));

    // Cancel writes nothing.
    chosen.clear();
    // An empty path from the chooser writes nothing and returns false.
    QVERIFY(!dlg.BackupList());
    chosen = dir.filePath(u"list.db"_s);
    QVERIFY(dlg.BackupList());
    QVERIFY(QRegularExpression(u"^\\d{14}\\.db$"_s).match(offered).hasMatch());
    QCOMPARE(dlg.StatusText(), LoadResString(kStrBackupDone));
    // The backup is a SQLite file with a table named backup that holds the 20 listed rows.
    QCOMPARE(Rows(DbConnectionSettings::SqliteFile(chosen), u"SELECT COUNT(*) FROM backup"_s), 20);
    // The same name again is refused up front.
    const int shown = int(boxes.count());
    // An existing file of the same name is refused with one more box that names the path, and the
    // backup keeps its 20 rows.
    QVERIFY(!dlg.BackupList());
    QCOMPARE(boxes.count(), shown + 1);
    QVERIFY(boxes.last().text.contains(chosen));
    QCOMPARE(Rows(DbConnectionSettings::SqliteFile(chosen), u"SELECT COUNT(*) FROM backup"_s), 20);

    // Clearing repeated times touches the list only.
    dlg.ClearDuplicateTimes();
    // With no repeated times in the list, clearing them leaves all 20 rows.
    QCOMPARE(dlg.StatusText(), u"A total of 20 records."_s);

    // A name typed without suffix gets the one its filter promises.
    chosen = dir.filePath(u"list_noext"_s);
    QVERIFY(dlg.ExportList());
    QVERIFY(QFile::exists(chosen + u".xls"_s));
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(dlg.BackupList());
    QVERIFY(QFile::exists(chosen + u".db"_s));
}

void TestDataQueryDlg::backupOfRepeatedTimesSaysWhatToDo()
{
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 5), qPrintable(setup.error));
    {
        // A second row at the first time, with other values.
        DbConnection conn;
        QVERIFY(conn.Open(setup.settings, u"test-repeat", DbKind::Data));
        // Inserts a second history row at minute 0 with a different first value, so the query
        // lists 6 rows for 5 minutes.
        DataRecord repeat = YearFixture::Record(1, Minute(0));
        repeat.values[0] += 1;
        QVERIFY(DataTableWriter(conn).Insert(DataTableWriter::Table::History, {repeat}));
    }
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"repeat.db"_s);
    dlg.SetPathChooser([&](const QString&, const QString&) { return path; });
    QueryHistory(dlg, 5);
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 6);
    // The backup refuses repeated times with a message that names the clearing command, and it
    // writes no file.
    QVERIFY(!dlg.BackupList());
    QCOMPARE(boxes.last().text, LoadResString(kStrBackupDuplicateTimes));
    QVERIFY(boxes.last().text.contains(u"Clear duplicate time"_s));
    QVERIFY(!QFile::exists(path));
    dlg.ClearDuplicateTimes();
    // After clearing, one row per time is left, so the backup holds 5 rows.
    QVERIFY(dlg.BackupList());
    QCOMPARE(Rows(DbConnectionSettings::SqliteFile(path), u"SELECT COUNT(*) FROM backup"_s), 5);
}

void TestDataQueryDlg::printedPagesNameTheQuery()
{
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 30), qPrintable(setup.error));
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    QueryHistory(dlg, 30);
    dlg.FinishReading();
    const ListPrinter::Sheet sheet = dlg.PrintSheet();
    // Headings 4 to 6 are the last three elements, each with its unit.
    QCOMPARE(sheet.headings.mid(4, 3), QStringList({u"Rainfall (mm)"_s, u"Wind speed (m/s)"_s, u"Wind direction (°)"_s}));
    // The page header names the station, the table and the span of the listed query, both ends
    // included.
    QCOMPARE(sheet.pageHeader, u"Station: Fixture station    Table: History data    Span: 2023-01-01 00:00:00 to "
                               "2023-01-01 00:29:00"_s);
    // Before any query there is nothing to name.
    CDataQueryDlg fresh;
    setup.Prepare(fresh);
    // Without a query, the page header is empty.
    QCOMPARE(fresh.PrintSheet().pageHeader, QString());
}

void TestDataQueryDlg::wideListsStayReadable()
{
    // Builds a sheet of `columns` columns, the time column included, with 200 rows. Every value
    // cell holds the same wide text.
    const auto sheetOf = [](int columns) {
        ListPrinter::Sheet sheet;
        sheet.title = u"Data query table"_s;
        sheet.headings = {u"Recording time"_s};
        for (int c = 1; c < columns; ++c)
            sheet.headings << u"Element %1℃"_s.arg(c);
        sheet.rows = 200;
        sheet.cell = [](qsizetype row, int column) {
            return column == 0 ? Minute(int(row)).toString(u"yyyy-MM-dd HH:mm:ss"_s) : u"1013.5(NNE)"_s;
        };
        return sheet;
    };
    // A narrow list stays upright at the usual size.
    const ListPrinter::Plan narrow = ListPrinter(sheetOf(3)).PdfPlan();
    QVERIFY(!narrow.landscape);
    QCOMPARE(narrow.cellPoints, 9.0);
    // With 3 columns there is one group of all three columns, upright, at 9 points.
    QCOMPARE(narrow.columnGroups, QList<QList<int>>{QList<int>({0, 1, 2})});
    // A station of 16 channels goes across the page, every column on it, readable.
    const ListPrinter::Plan wide = ListPrinter(sheetOf(17)).PdfPlan();
    QVERIFY(wide.landscape);
    // With 17 columns the list turns to landscape and keeps all columns on the page at no less
    // than kMinCellPoints.
    QVERIFY(wide.cellPoints >= ListPrinter::kMinCellPoints);
    // Far wider: the columns continue on further pages, each led by the time.
    const ListPrinter::Plan wider = ListPrinter(sheetOf(40)).PdfPlan();
    QVERIFY(wider.landscape);
    QCOMPARE(wider.cellPoints, ListPrinter::kMinCellPoints);
    // With 40 columns the size falls to the minimum, and the columns are split into groups.
    QVERIFY(wider.columnGroups.size() >= 2);
    QList<int> seen;
    // Every group starts with the time column and holds at least one value column. Taken in order,
    // the groups list value columns 1 to 39 exactly once.
    for (const QList<int>& group : wider.columnGroups) {
        QCOMPARE(group.first(), 0);
        QVERIFY(group.size() >= 2);
        seen << group.mid(1);
    }
    QList<int> all;
    for (int c = 1; c < 40; ++c)
        all << c;
    QCOMPARE(seen, all);
    // The page count is a multiple of the number of groups, because each group covers the same row
    // pages.
    QCOMPARE(wider.pages % int(wider.columnGroups.size()), 0);
    // The PDF is written across the page too.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"wide.pdf"_s);
    QVERIFY(ListPrinter(sheetOf(17)).PrintPdf(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // Reads the page size from the PDF's MediaBox. A width greater than the height means
    // landscape.
    const QRegularExpressionMatch box =
        QRegularExpression(u"/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)"_s).match(QString::fromLatin1(pdf));
    QVERIFY2(box.hasMatch(), pdf.left(400).constData());
    QVERIFY(box.captured(1).toDouble() > box.captured(2).toDouble());
}

void TestDataQueryDlg::printedTextStaysInItsBox_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("landscape");
    // Gives 8 rows: languages 0 and 1, printer and PDF writer, and 6 channels upright or 16
    // across.
    for (const int language : {0, 1}) {
        for (const bool pdf : {false, true}) {
            const char* name = language == 0 ? (pdf ? "zh, PDF file" : "zh, printer") : (pdf ? "en, PDF file" : "en, printer");
            QTest::addRow("%s, 6 channels upright", name) << language << 6 << pdf << false;
            QTest::addRow("%s, 16 channels across", name) << language << 16 << pdf << true;
        }
    }
}

void TestDataQueryDlg::printedTextStaysInItsBox()
{
    QFETCH(int, language);
    QFETCH(int, channels);
    QFETCH(bool, pdf);
    QFETCH(bool, landscape);
    const Session::Scope session(Session::WithLanguage(language));
    // In the program's own font, whose digits the layout must measure as they are drawn.
    const QFont before = QApplication::font();
    QApplication::setFont(ProgramStart::ProgramFont());
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 120), qPrintable(setup.error));
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    if (language == 0)
        ChineseNames(dlg);
    QueryHistory(dlg, 120);
    dlg.FinishReading();
    const ListPrinter printer(Widened(dlg, channels));

    // The preview and the printer paint on a printer; a long list goes to a PDF file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    std::unique_ptr<QPagedPaintDevice> device;
    if (pdf) {
        auto writer = std::make_unique<QPdfWriter>(path);
        // The PDF writer runs at 300 dpi and the printer at QPrinter::HighResolution, so the
        // layout is checked at two resolutions.
        writer->setResolution(300);
        device = std::move(writer);
    } else {
        auto paper = std::make_unique<QPrinter>(QPrinter::HighResolution);
        paper->setOutputFormat(QPrinter::PdfFormat);
        paper->setOutputFileName(path);
        device = std::move(paper);
    }
    printer.SetUpPage(*device);
    // SetUpPage chooses the orientation: 16 channels must go across, 6 stay upright.
    QCOMPARE(device->pageLayout().orientation() == QPageLayout::Landscape, landscape);

    QStringList faults;
    qsizetype values = 0;
    std::optional<QFont> cellFont;
    // Called for each text the printer paints. The first cell's font becomes the one every other
    // cell must share.
    const auto check = [&](const ListPrinter::PaintedText& t) {
        if (t.text.isEmpty())
            return;
        const bool cell = t.part == ListPrinter::PaintedText::Part::Cell;
        if (cell && !cellFont)
            cellFont = t.font;
        // The metrics take the device, so widths are measured at its resolution.
        const QFontMetricsF metrics(t.font, device.get());
        QString fault;
        // The box is widened by 0.01 on each side to allow for rounding. Only the first fault that
        // applies is reported for a text.
        if (!t.box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(t.painted))
            fault = u"crosses its box"_s;
        else if (cell && t.painted.height() > 1.5 * metrics.lineSpacing())
            fault = u"wraps"_s;
        else if (cell && metrics.horizontalAdvance(t.text) > t.box.width())
            fault = u"is wider than its cell"_s;
        else if (cell && t.font != *cellFont)
            fault = u"is set smaller than the others"_s;
        // Counts value cells, so the test can check that every row of every channel was painted.
        // With 16 channels that is 120 × 16 = 1920.
        values += cell && t.column > 0;
        // Keeps at most six fault messages, so the failure output stays short.
        if (!fault.isEmpty() && faults.size() < 6) {
            faults << u"page %1, part %2, column %3: \"%4\" %5 (painted %6 x %7 at %8, %9 in %10 x %11 at %12, %13)"_s
                          .arg(t.page + 1).arg(int(t.part)).arg(t.column).arg(t.text, fault)
                          .arg(t.painted.width()).arg(t.painted.height()).arg(t.painted.x()).arg(t.painted.y())
                          .arg(t.box.width()).arg(t.box.height()).arg(t.box.x()).arg(t.box.y());
        }
    };
    QVERIFY(printer.Print(*device, {}, check));
    QCOMPARE(values, qsizetype(120) * channels);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void TestDataQueryDlg::unmeasuredWideCellIsSetSmaller()
{
    // The widths come from a sample of the rows; one far longer text in a row
    // between the samples still keeps inside its cell, smaller, and alone so.
    ListPrinter::Sheet sheet = OneValueList(1000);
    sheet.cell = [](qsizetype row, int column) {
        if (column == 0)
            return Minute(int(row)).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        return row == 777 ? u"1013.5(NNE) 1013.5(NNE) 1013.5(NNE)"_s : u"1.0"_s;
    };
    QTemporaryDir dir;
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(dir.filePath(u"list.pdf"_s));
    const ListPrinter printer(sheet);
    printer.SetUpPage(device);
    QList<ListPrinter::PaintedText> cells;
    QVERIFY(printer.Print(device, {}, [&cells](const ListPrinter::PaintedText& t) {
        if (t.part == ListPrinter::PaintedText::Part::Cell && t.column == 1)
            cells << t;
    }));
    QCOMPARE(cells.size(), 1000);
    for (const ListPrinter::PaintedText& t : cells) {
        QVERIFY2(t.box.contains(t.painted), qPrintable(t.text));
        // Only the cell with more than three characters, row 777, may be smaller than the first
        // cell; every "1.0" keeps the first cell's size.
        QCOMPARE(t.font.pointSizeF() < cells[0].font.pointSizeF(), t.text.size() > 3);
    }
}

void TestDataQueryDlg::longPdfCanBeCancelled()
{
    ListPrinter::Sheet sheet;
    sheet.title = u"T"_s;
    sheet.headings = {u"Recording time"_s, u"v"_s};
    // 60000 rows give enough pages for the progress dialog to show before the write ends.
    sheet.rows = 60000;
    sheet.cell = [](qsizetype row, int column) {
        return column == 0 ? Minute(int(row)).toString(u"yyyy-MM-dd HH:mm:ss"_s) : u"1.0"_s;
    };
    const ListPrinter printer(sheet);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.pdf"_s);
    // Cancel as soon as some pages are written.
    bool sawProgress = false;
    QTimer poll;
    // Every 10 ms, looks for a visible progress dialog that has moved past 0 and cancels it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (progress && progress->isVisible() && progress->value() > 0) {
                sawProgress = true;
                progress->cancel();
            }
        }
    });
    poll.start(10);
    // Starts with a non-empty error, so the check below proves that a cancel clears it instead of
    // reporting a failure.
    QString error = u"unset"_s;
    QVERIFY(!printer.WritePdfWithProgress(nullptr, path, u"Writing"_s, u"Cancel"_s, &error));
    poll.stop();
    QVERIFY(sawProgress);
    QVERIFY(error.isEmpty());
    // A cancelled write leaves no partial file behind.
    QVERIFY(!QFile::exists(path));
}

void TestDataQueryDlg::longListSavedAsPdfStays()
{
    // As the operator met it: a query of 19,062 rows, Print, "save as PDF
    // instead?" Yes, a file name, and the progress runs to its end.
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 19062), qPrintable(setup.error));
    // Boxes are answered with Yes, which accepts saving as PDF instead of printing.
    RecordingMessageBox boxes(IDYES);
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    QueryHistory(dlg, 19062);
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 19062);
    // The list is longer than the preview allows, so PrintList asks whether to save a PDF instead.
    const int pages = ListPrinter(dlg.PrintSheet()).PdfPageCount();
    QVERIFY(pages > ListPrinter::kPreviewPageLimit);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.pdf"_s);
    bool named = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* files = qobject_cast<QFileDialog*>(w);
            // Typed as a person would: a name chosen before the dialog has read
            // its folder can be lost.
            auto* name = files ? files->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
            // `named` makes sure the name is typed only once. Accepting through a queued call lets
            // the file dialog finish handling the typed text first.
            if (name && files->isVisible() && !named) {
                named = true;
                name->setText(path);
                QMetaObject::invokeMethod(files, &QDialog::accept, Qt::QueuedConnection);
            }
        }
    });
    answer.start(20);
    dlg.PrintList();
    answer.stop();
    QVERIFY(named);
    // The whole file stays, and the operator is told where it is.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    // The PDF is complete from header to end marker, and it holds as many pages as PdfPageCount
    // predicted.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QCOMPARE(PdfPages(path), pages);
    // The last box reports the PDF's path in place of %s, and the print button is enabled again.
    QCOMPARE(boxes.last().text, LoadResString(kStrPrintedPdf).replace(u"%s"_s, path));
    QVERIFY(dlg.m_btnPrint->isEnabled());
}

void TestDataQueryDlg::stationWithoutElements()
{
    Setup setup;
    QVERIFY2(setup.Fill(DbEngine::Sqlite, 5), qPrintable(setup.error));
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    setup.Prepare(dlg);
    // Station number 2 has no elements, so the list has only its time column.
    dlg.m_comboStation->setCurrentIndex(1);
    QCOMPARE(dlg.Model().columnCount(), 1);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(4));
    dlg.RunQuery();
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), 0);
    QCOMPARE(boxes.count(), 0);
    // A query for it lists nothing, shows no box, and leaves the status at its initial text.
    QCOMPARE(dlg.StatusText(), u"Data query"_s);

    // No stations at all: no columns, and the list operations say so.
    CDataQueryDlg none;
    none.SetConnectionString(setup.settings);
    // With no stations at all, the model has no columns. RunQuery shows nothing, and BackupList
    // reports an empty list.
    none.OnInitDialog();
    QCOMPARE(none.Model().columnCount(), 0);
    none.RunQuery();
    QVERIFY(!none.BackupList());
    QCOMPARE(boxes.last().text, LoadResString(kStrListEmpty));
}

void TestDataQueryDlg::pdfPagesFollowTheRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("no rows") << 0;
    QTest::newRow("one row") << 1;
    QTest::newRow("a page or two") << 60;
    QTest::newRow("many pages") << 1000;
}

void TestDataQueryDlg::pdfPagesFollowTheRows()
{
    QFETCH(int, rows);
    ListPrinter::Sheet sheet;
    sheet.title = u"Data query table"_s;
    sheet.footer = u"Compiled on 2024-01-01 00:00:00"_s;
    sheet.headings = {u"Recording time"_s, u"Air temperature℃"_s, u"Wind speedm/s"_s};
    sheet.rows = rows;
    sheet.cell = [](qsizetype row, int column) {
        return column == 0 ? Minute(int(row)).toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString::number(row % 37) + u".5"_s;
    };
    const ListPrinter printer(sheet);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    QVERIFY(printer.PrintPdf(path));
    const int pages = PdfPages(path);
    QCOMPARE(pages, printer.PdfPageCount());
    // Zero rows and one row both print on a single page.
    if (rows <= 1)
        QCOMPARE(pages, 1);
    else if (rows == 1000)
        QVERIFY2(pages >= 1000 / 80 && pages <= 1000 / 30, qPrintable(QString::number(pages)));   // 30 … 80 rows a page
    // A path in a directory that does not exist makes PrintPdf return false.
    QVERIFY(!printer.PrintPdf(dir.filePath(u"no/such/list.pdf"_s)));
}

void TestDataQueryDlg::printingIsCappedWithAWayToPdf()
{
    const ListPrinter printer(OneValueList(40000));
    QVERIFY(printer.PdfPageCount() > ListPrinter::kPreviewPageLimit);
    // Too long for the preview: the operator is asked for a PDF instead; No ends it.
    RecordingMessageBox boxes(IDNO);
    printer.Preview(nullptr, u"Print"_s, LoadResString(kStrTooManyPages), LoadResString(kStrPrintedPdf));
    QCOMPARE(boxes.count(), 1);
    // The page limit is put into the message in place of %d.
    QVERIFY(boxes.last().text.contains(QString::number(ListPrinter::kPreviewPageLimit)));
    QVERIFY(!boxes.last().text.contains(u"%d"_s));
    // The low four bits of the box type hold its buttons, which must be Yes and No.
    QCOMPARE(boxes.last().type & 0xF, MB_YESNO);
}

void TestDataQueryDlg::previewFitsTheScreen()
{
    // The offscreen screen (800 x 600) is smaller than the preview's usual
    // size, as a 1024 x 700 desktop is once the title bar is counted.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QRect seen;
    // Fires inside the preview's modal loop. processEvents lets its geometry settle before the
    // frame is read; then it closes the preview.
    QTimer::singleShot(0, [&seen] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        QCoreApplication::processEvents();
        seen = preview->frameGeometry();
        preview->reject();
    });
    ListPrinter(OneValueList(10)).Preview(nullptr, u"Print"_s, LoadResString(kStrTooManyPages), LoadResString(kStrPrintedPdf));
    // A null rectangle means no preview dialog was found.
    QVERIFY(!seen.isNull());
    QVERIFY2(room.contains(seen), qPrintable(u"%1 x %2 at %3, %4"_s.arg(seen.width()).arg(seen.height())
                                                   .arg(seen.x()).arg(seen.y())));
}

void TestDataQueryDlg::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestDataQueryDlg::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    // The year is filled only on the first data row, and the second language reuses it.
    if (!m_year) {
        m_year = std::make_unique<Setup>();
        QVERIFY2(m_year->Fill(DbEngine::Sqlite, int(YearFixture::kYearRows)), qPrintable(m_year->error));
    }
    const Setup* year = m_year.get();
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    year->Prepare(dlg);
    if (language == 0)
        ChineseNames(dlg);
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(int(YearFixture::kYearRows) - 1));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.RunQuery();
    dlg.FinishReading();
    QCOMPARE(dlg.Model().rowCount(), int(YearFixture::kYearRows));
    // The status counts all of the year's rows, 525600, in the session's language.
    QCOMPARE(dlg.StatusText(), language == 0 ? u"共525600条记录."_s : u"A total of 525600 records."_s);
    // Far down the year the rows are there to see.
    QCoreApplication::processEvents();
    // Scrolls to row 300000 with events processed before and after. The first visible row may be
    // up to 10 rows above it.
    dlg.m_list->scrollTo(dlg.Model().index(300000, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    QVERIFY(dlg.m_list->rowAt(0) >= 299990);
    QVERIFY(SaveAtScreenSizes(&dlg, CDataQueryDlg::kUsualSize, u"dataquery"_s, suffix));

    // The print preview of a few hundred rows of it.
    ListPrinter::Sheet sheet = dlg.PrintSheet();
    sheet.rows = 300;
    // Sets up the page, shows the preview at the given size, waits until it is exposed, and saves
    // a grab. It returns false if the window never appears.
    const auto showPreview = [](const ListPrinter::Sheet& printed, const QString& name, QSize size = QSize(1400, 1000)) {
        const ListPrinter printer(printed);
        QPrinter device(QPrinter::HighResolution);
        printer.SetUpPage(device);
        QPrintPreviewDialog preview(&device);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&printer](QPrinter* target) { printer.Print(*target); });
        preview.resize(size);
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview))
            return false;
        QCoreApplication::processEvents();
        return SaveScreenshot(preview.grab().toImage(), name);
    };
    QVERIFY(showPreview(sheet, u"dataquery_preview"_s + suffix));
    // A station of 16 channels: across the page, every column readable.
    ListPrinter::Sheet wide = Widened(dlg, 16);
    wide.rows = sheet.rows;
    QVERIFY(showPreview(wide, u"dataquery_preview16"_s + suffix));
    QVERIFY(showPreview(wide, u"dataquery_preview16_1024"_s + suffix, QSize(1024, 700)));
    QVERIFY(showPreview(wide, u"dataquery_preview16_1920"_s + suffix, QSize(1920, 1080)));
    // No message box may appear at any step of the screenshots.
    QVERIFY(boxes.count() == 0);
}

CORVANE_TEST(TestDataQueryDlg)
#include "tst_dataquerydlg.moc"
