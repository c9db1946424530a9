/*
 * Tests the backup list dialog over a temporary program folder. It backs up, refuses taken or
 * path-like names, restores with a reload callback and deletes. It checks the hold that frees the
 * data file before an overwrite restore, refuses a user of permission 1, and pictures four backup
 * windows in Chinese and English. Message boxes are recorded and answered by RecordingMessageBox,
 * so each step reads the last text shown. init sets user permission 0 before each test, and
 * cleanup puts language 0 back.
 */
#include "RecordingMessageBox.h"
#include "ShellFixture.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/registry/BkpNameDlg.h"
#include "host/registry/DataBkp1Dlg.h"
#include "host/registry/DataBkpDlg.h"
#include "host/registry/DataRcyDlg.h"
#include "host/shell/CorvaneApp.h"
#include "ui/Office2003Button.h"
#include "core/common/FileStamp.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"
#include "core/storage/backup/BackupFiles.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The backup window over a temporary program folder: its list, its buttons and
// the commands' messages; and pictures of the four windows in both languages.
class TestBackupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithUserPerm(0)); }
    void cleanup();
    void backupRestoreDelete();
    void overwriteHoldsTheDataFile();
    void ordinaryUserIsRefused();
    void screenshots_data();
    void screenshots();

private:
    static DatabaseBackup::Sources Sources(const ProgramFolder& folder);
};

void TestBackupDialogs::cleanup()
{
    // Resets both the language and the permission, and applies language 0 again, since the
    // screenshots test switches the application's language.
    Session::Set({.language = 0, .userPerm = 0});
    CCorvaneApp::ApplyLanguage(0);
}

DatabaseBackup::Sources TestBackupDialogs::Sources(const ProgramFolder& folder)
{
    // Both SQLite files live in Data/Access of the given folder.
    DatabaseBackup::Sources s{DbConnectionSettings::SqliteFile(folder.Path(u"Data/Access/dat.db")),
                              DbConnectionSettings::SqliteFile(folder.Path(u"Data/Access/ele.db"))};
    DbConnection a, b;
    a.Open(s.data, u"t", DbKind::Data);
    b.Open(s.station, u"t", DbKind::Station);
    // One equ row, index 1 named 'A', so the station database has content for the backup to carry.
    b.Exec(u"INSERT INTO equ (FacIndex, FacName) VALUES (1, 'A')"_s);
    return s;
}

void TestBackupDialogs::backupRestoreDelete()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // Every question is answered yes, so the delete confirmation goes through.
    RecordingMessageBox boxes(IDYES);
    // Counts calls of the dialog's reload callback; the one restore below must raise it to exactly
    // 1.
    int reloads = 0;
    CDataBkpDlg dialog(app.folder(), Sources(app.folder()), [&] { ++reloads; });
    QCOMPARE(dialog.m_list->topLevelItemCount(), 0);
    QVERIFY(!dialog.m_btnRestore->isEnabled());
    QVERIFY(!dialog.m_btnDelete->isEnabled());

    QVERIFY(dialog.Backup(u"b1"_s));
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrBackupDone));
    QCOMPARE(dialog.m_list->topLevelItemCount(), 1);
    QVERIFY(QFile::exists(BackupFiles::FilePath(app.folder(), u"b1")));
    // A name taken or refused: its message, no second entry.
    QVERIFY(!dialog.Backup(u"b1"_s));
    QVERIFY(boxes.last().text.contains(u"b1"_s));
    // A name with a parent-folder step is refused as well, and the list still holds one entry.
    QVERIFY(!dialog.Backup(u"../x"_s));
    QCOMPARE(dialog.m_list->topLevelItemCount(), 1);

    // With nothing selected, restoring only asks for a selection.
    dialog.OnRestore();
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrSelectOne));
    dialog.m_list->setCurrentItem(dialog.m_list->topLevelItem(0));
    // Selecting the item alone does not enable the buttons; the list's click handler does.
    dialog.OnClickList(true);
    QVERIFY(dialog.m_btnRestore->isEnabled());
    // Mode 1 is the overwrite that the next test shows taking the hold; mode 0 adds rows.
    QVERIFY(dialog.Restore(1));
    QCOMPARE(reloads, 1);
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrRestoreDone));
    // Guards against the restore step passing on a stale backup message.
    QVERIFY(boxes.last().text != LoadResString(HostIds::kStrBackupDone));

    dialog.OnDelete();
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrConfirmDelete));
    QCOMPARE(dialog.m_list->topLevelItemCount(), 0);
    QVERIFY(!QFile::exists(BackupFiles::FilePath(app.folder(), u"b1")));
    // The list is empty now, so a second delete only asks for a selection.
    dialog.OnDelete();
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrSelectDelete));
}

// The owner's hold lets go of the data file for an overwrite, so that the
// backup's copy can take its place, and opens it again afterwards; adding rows
// needs no hold. The owner says when it has let go, and only then does the
// restore begin.
void TestBackupDialogs::overwriteHoldsTheDataFile()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    RecordingMessageBox boxes(IDYES);
    const DatabaseBackup::Sources sources = Sources(app.folder());
    CDataBkpDlg dialog(app.folder(), sources, [] {});
    QVERIFY(dialog.Backup(u"b1"_s));
    dialog.m_list->setCurrentItem(dialog.m_list->topLevelItem(0));
    DbConnection acquisition;
    QVERIFY(acquisition.Open(sources.data, u"acquisition", DbKind::Data));
    QStringList calls;
    // The first function gets a callback to call once the file is let go; the second runs after
    // the restore to reopen it.
    dialog.SetDataHold(
        [&](std::function<void()> closed) {
            calls << u"hold"_s;
            // A while later, as the intake's writer lets go after its pass.
            QTimer::singleShot(300, &dialog, [&, closed] {
                acquisition.Close();
                calls << u"closed"_s;
                closed();
            });
        },
        [&] {
            calls << u"release"_s;
            QVERIFY(acquisition.Open(sources.data, u"acquisition", DbKind::Data));
        });
    // The stamp is taken before either restore, so the check below sees whether the overwrite
    // replaced the file.
    const std::optional<FileStamp> before = FileStamp::Of(sources.data.path);
    QVERIFY(dialog.Restore(0));
    // Adding rows calls neither the hold nor the release.
    QCOMPARE(calls, QStringList());
    QVERIFY(dialog.Restore(1));
    QCOMPARE(calls, (QStringList{u"hold"_s, u"closed"_s, u"release"_s}));
    // Replaced, not copied into: the file was free when the restore began.
    QVERIFY(!FileStamp::Of(sources.data.path)->SameFile(*before));
    QVERIFY(acquisition.IsOpenOn(sources.data));
}

void TestBackupDialogs::ordinaryUserIsRefused()
{
    TempAppDir app;
    RecordingMessageBox boxes;
    CDataBkpDlg dialog(app.folder(), Sources(app.folder()), {});
    // The permission is lowered after the dialog is built, so the check happens when Backup runs.
    Session::Set(Session::WithUserPerm(1));
    QVERIFY(!dialog.Backup(u"b1"_s));
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrNeedSuperuser));
    QVERIFY(!QFile::exists(BackupFiles::FilePath(app.folder(), u"b1")));
}

void TestBackupDialogs::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestBackupDialogs::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    // Picture names end in _zh for language 0 and _en for language 1.
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    TempAppDir app;
    RecordingMessageBox boxes;
    CDataBkpDlg dialog(app.folder(), Sources(app.folder()), {});
    // Two entries of different shapes, a date-time name and a word, so the list picture shows
    // both.
    QVERIFY(dialog.Backup(u"20141231_235959"_s));
    QVERIFY(dialog.Backup(u"before_update"_s));
    dialog.show();
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // On failure prints every label text joined with '|'.
    QVERIFY2(labels.contains(language == 0 ? u"备份列表："_s : u"Backup list:"_s), qPrintable(labels.join(u'|')));
    QVERIFY(SaveScreenshot(&dialog, u"backup_list"_s + suffix));
    // The name box and the progress box have no title of their own: they carry the program's.
    CBkpNameDlg name;
    QCOMPARE(name.windowTitle(), u"Corvane"_s);
    name.show();
    // The proposed name has 15 characters, the length of a name such as "20141231_235959" (8 + 1 +
    // 6).
    QVERIFY(name.m_edit->text().size() == 15);
    QVERIFY(SaveScreenshot(&name, u"backup_name"_s + suffix));
    CDataRcyDlg mode;
    mode.show();
    QVERIFY(SaveScreenshot(&mode, u"backup_restore_mode"_s + suffix));
    // No parent; its text and a value of 20 are set by hand, and adjustSize fits the window to
    // them before the grab.
    CDataBkp1Dlg progress(nullptr);
    QCOMPARE(progress.windowTitle(), u"Corvane"_s);
    progress.m_static->setText(LoadResString(HostIds::kStrRestoring));
    progress.m_progress->setValue(20);
    progress.adjustSize();
    QVERIFY(SaveScreenshot(&progress, u"backup_progress"_s + suffix));
}

CORVANE_TEST(TestBackupDialogs)
#include "tst_backupdialogs.moc"
