/*
 * Tests the logger-disk import dialog over a frame fixture that holds two stations, North and
 * South. Each test builds a CLoadHisdataDlg on the frame's registry and data database settings,
 * gives it volumes through SetVolumeSource or a folder through AddFolder, writes disk files into a
 * temporary folder, then clicks import through RunImport. Results are read from the dialog's
 * widgets, LastResult, the message boxes the fixture records and the row count of dHistory. init
 * makes a new fixture for every test, and cleanup drops it and resets the session language, so no
 * state carries from one test to the next.
 */
#include "CommFixture.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "UnreadableFile.h"
#include "core/acquisition/AcquisitionIds.h"
#include "core/common/CountText.h"
#include "core/common/Session.h"

#include "host/acquisition/LoadHisdataDlg.h"
#include "ui/Office2003Button.h"
#include "core/acquisition/loggerdisk/LoggerDiskWriter.h"
#include "core/acquisition/loggerdisk/RemovableVolumes.h"
#include "core/common/ResStrings.h"
#include "core/shell/MainFrameState.h"
#include "core/storage/DbConnection.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace LoggerDisk;

namespace {

// Builds `count` records on one day of April 2024, one per minute from midnight, with every word
// set to the record's index. For example, i = 75 gives 01:15, and Records(30, 1) covers 00:00 to
// 00:29.
QList<RawRecord> Records(int count, int day)
{
    QList<RawRecord> out;
    for (int i = 0; i < count; ++i) {
        RawRecord r;
        r.year = 2024;
        r.month = 4;
        r.day = day;
        r.hour = i / 60;
        r.minute = i % 60;
        r.words.fill(static_cast<quint16>(i));
        out.append(r);
    }
    return out;
}

} // namespace

// The logger-disk import dialog over a program folder with its data database.
class TestLoadHisdata : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsVolumesAndChosenFolder();
    void importsOffTheGuiThreadOnce();
    void missingFilesInOneMessage();
    void countStaysEmptyWithoutRecordsAndReadErrorsAreSaid();
    void screenshots_data();
    void screenshots();

private:
    bool RunImport(CLoadHisdataDlg& dlg);
    qlonglong HistoryRows();

    std::unique_ptr<CommFixture> f;
    QList<RemovableVolume> m_volumes;
};

void TestLoadHisdata::init()
{
    f = std::make_unique<CommFixture>(CommFixture::Setup::Frame);
    QVERIFY(f->app.isValid());
    QVERIFY(f->Add(CommFixture::Station(u"North"_s, 2, 1, 1)));
    QVERIFY(f->Add(CommFixture::Station(u"South"_s, 7, 2, 1)));
    m_volumes.clear();
}

void TestLoadHisdata::cleanup()
{
    f.reset();
    Session::Set(Session::WithLanguage(0));
}

bool TestLoadHisdata::RunImport(CLoadHisdataDlg& dlg)
{
    // The spy exists before the click, so an import that finishes inside click() is still seen. In
    // that case count() is already above zero and no wait happens; otherwise it waits up to
    // kWaitMs.
    QSignalSpy finished(&dlg, &CLoadHisdataDlg::importFinished);
    dlg.ImportButton()->click();
    return finished.count() > 0 || finished.wait(CommFixture::kWaitMs);
}

qlonglong TestLoadHisdata::HistoryRows()
{
    // Returns -1 when the database cannot be opened or the query fails, so a failure is never
    // mistaken for an empty table.
    DbConnection conn;
    if (!f->frame->DataDb().Open(conn, u"test-count"))
        return -1;
    QSqlQuery q(conn.Db());
    if (!conn.Prepare(q, u"SELECT count(*) FROM dHistory"_s) || !conn.Run(q) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

void TestLoadHisdata::listsVolumesAndChosenFolder()
{
    CLoadHisdataDlg dlg(f->frame->Registry(), f->frame->DataDb().Settings());
    dlg.SetVolumeSource([this] { return m_volumes; });
    m_volumes = {{u"/dev/sdb1"_s, u"/media/a/LOG1"_s, u"LOG1"_s, 1, {}, {}},
                 {u"/dev/sdc1"_s, u"/media/a/LOG2"_s, u"LOG2"_s, 1, {}, {}}};
    dlg.show();
    QCOMPARE(dlg.StationCombo()->count(), 2);
    QCOMPARE(dlg.StationCombo()->currentText(), u"North"_s);
    QCOMPARE(dlg.DriveCombo()->count(), 2);
    // Of two volumes, the dialog selects the last one.
    QCOMPARE(dlg.DriveCombo()->currentIndex(), 1);
    // The resource text has two %s, replaced in order: first the volume label, then the mount
    // point.
    QString expected = LoadResString(AcquisitionIds::kStrRemovableDisk);
    expected.replace(expected.indexOf(u"%s"_s), 2, u"LOG2"_s);
    expected.replace(expected.indexOf(u"%s"_s), 2, u"/media/a/LOG2"_s);
    QCOMPARE(dlg.DriveCombo()->currentText(), expected);
    QVERIFY(dlg.ImportButton()->isEnabled());

    // Refreshing reads the volume source again; with no volume left, import is disabled.
    m_volumes.removeLast();
    dlg.RefreshDrives();
    QCOMPARE(dlg.DriveRoots(), QStringList{u"/media/a/LOG1"_s});
    m_volumes.clear();
    dlg.RefreshDrives();
    QVERIFY(!dlg.ImportButton()->isEnabled());

    // A chosen folder becomes the only root and enables import again.
    dlg.AddFolder(u"/tmp/copy"_s);
    QCOMPARE(dlg.DriveRoots(), QStringList{u"/tmp/copy"_s});
    QCOMPARE(dlg.DriveCombo()->currentText(), LoadResString(AcquisitionIds::kStrFolderItem).arg(u"/tmp/copy"_s));
    QVERIFY(dlg.ImportButton()->isEnabled());
}

void TestLoadHisdata::importsOffTheGuiThreadOnce()
{
    QTemporaryDir disk;
    // 30 records on day 1 plus 20 on day 2 gives the 50 stored rows checked below.
    QVERIFY(WriteRecords(disk.path(), 2, {Records(30, 1), Records(20, 2)}));
    CLoadHisdataDlg dlg(f->frame->Registry(), f->frame->DataDb().Settings());
    dlg.SetVolumeSource([] { return QList<RemovableVolume>{}; });
    dlg.show();
    dlg.AddFolder(disk.path());
    QVERIFY(RunImport(dlg));
    QCOMPARE(dlg.LastResult().stored, 50);
    QCOMPARE(dlg.CountText()->text(), u"50"_s);
    QCOMPARE(dlg.Progress()->value(), dlg.Progress()->maximum());
    // The plural form is chosen for the count 50, then filled with 50 stored and 0 for the other
    // two counts.
    QCOMPARE(f->boxes.last().text, ChooseCountForms(LoadResString(AcquisitionIds::kStrImportFinished), {50}).arg(50).arg(0).arg(0));
    QCOMPARE(HistoryRows(), qlonglong(50));
    QVERIFY(dlg.ImportButton()->isEnabled());

    // The same disk again stores nothing.
    QVERIFY(RunImport(dlg));
    QCOMPARE(dlg.LastResult().stored, 0);
    QCOMPARE(dlg.LastResult().duplicates, 50);
    QCOMPARE(HistoryRows(), qlonglong(50));

    // A station whose device keeps no disk records.
    QVERIFY(f->Add(CommFixture::Station(u"Pan"_s, 9, 3, 1)));
    dlg.hide();
    // Showing the dialog again lets the station combo offer the new station at index 2.
    dlg.show();
    dlg.StationCombo()->setCurrentIndex(2);
    QVERIFY(RunImport(dlg));
    QCOMPARE(f->boxes.last().text, LoadResString(AcquisitionIds::kStrNoDiskRecords));
}

void TestLoadHisdata::missingFilesInOneMessage()
{
    QTemporaryDir disk;
    // Four files of three records each; after two are removed, 6 rows are stored and both names
    // appear together in one message.
    QVERIFY(WriteRecords(disk.path(), 7, {Records(3, 1), Records(3, 2), Records(3, 3), Records(3, 4)}));
    QVERIFY(QFile::remove(disk.filePath(u"002.TXT"_s)));
    QVERIFY(QFile::remove(disk.filePath(u"003.TXT"_s)));
    CLoadHisdataDlg dlg(f->frame->Registry(), f->frame->DataDb().Settings());
    dlg.SetVolumeSource([] { return QList<RemovableVolume>{}; });
    dlg.show();
    dlg.AddFolder(disk.path());
    // Index 1 is South, the second station added in init.
    dlg.StationCombo()->setCurrentIndex(1);
    f->boxes.clear();
    QVERIFY(RunImport(dlg));
    QCOMPARE(f->boxes.count(), qsizetype(1));
    QVERIFY(f->boxes.last().text.contains(LoadResString(AcquisitionIds::kStrFilesNotOpened).arg(u"002.TXT, 003.TXT"_s)));
    QCOMPARE(dlg.LastResult().stored, 6);

    // No index at all: the open error.
    QVERIFY(QFile::remove(disk.filePath(u"CFG.INF"_s)));
    QVERIFY(RunImport(dlg));
    QVERIFY(f->boxes.last().text.startsWith(LoadResString(AcquisitionIds::kStrFileOpenError).left(6)));
}

void TestLoadHisdata::countStaysEmptyWithoutRecordsAndReadErrorsAreSaid()
{
    QTemporaryDir disk;
    QVERIFY(LoggerDisk::CreateSystemFiles(disk.path(), {}).Ok());
    CLoadHisdataDlg dlg(f->frame->Registry(), f->frame->DataDb().Settings());
    dlg.SetVolumeSource([] { return QList<RemovableVolume>{}; });
    dlg.show();
    dlg.AddFolder(disk.path());
    // A freshly prepared disk: no record was read, so there is no count to show.
    QVERIFY(RunImport(dlg));
    // The count stays empty rather than showing 0.
    QCOMPARE(dlg.CountText()->text(), QString());

    // A file that fails to read ends the import with its error, not "finished".
    QVERIFY(WriteRecords(disk.path(), 2, {Records(4, 1), Records(3, 2), Records(5, 3)}));
    QVERIFY(MakeUnreadableFile(disk.filePath(u"002.TXT"_s)));
    f->boxes.clear();
    QVERIFY(RunImport(dlg));
    QCOMPARE(f->boxes.count(), qsizetype(1));
    const QString text = f->boxes.last().text;
    QVERIFY2(text.contains(u"002.TXT: "_s), qPrintable(text));
    QVERIFY(!text.contains(LoadResString(AcquisitionIds::kStrImportFinished).left(6)));
    QVERIFY(f->boxes.last().type & MB_ICONERROR);
    // Only the 4 records of the file before 002.TXT are stored; the read error stops the import
    // before day 3's 5 records.
    QCOMPARE(dlg.CountText()->text(), u"4"_s);
    QCOMPARE(HistoryRows(), qlonglong(4));
}

void TestLoadHisdata::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestLoadHisdata::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    CLoadHisdataDlg dlg(f->frame->Registry(), f->frame->DataDb().Settings());
    dlg.SetVolumeSource([] {
        return QList<RemovableVolume>{{u"/dev/sdb1"_s, u"/media/operator/LOGGER"_s, u"LOGGER"_s, 1, {}, {}}};
    });
    dlg.show();
    // Fixed values (progress 3 of 4) keep the screenshots the same in both languages.
    dlg.CountText()->setText(u"4884"_s);
    dlg.Progress()->setRange(0, 4);
    dlg.Progress()->setValue(3);
    dlg.adjustSize();
    QVERIFY(SaveScreenshot(&dlg, u"import_history"_s + (language == 0 ? u"_zh"_s : u"_en"_s)));
}

CORVANE_TEST(TestLoadHisdata)
#include "tst_loadhisdata.moc"
