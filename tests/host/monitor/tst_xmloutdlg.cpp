/*
 * Tests the XML output dialog against a temporary application folder. init writes a known state
 * into its ProgramConfig, option 0 and path /srv/old/data.xml, so each test can read the config
 * back after OnOK, OnSelectFile or reject and see what changed. The dialog's onApply hook is
 * replaced by a lambda that records every applied pair in m_applied, and chooseFolder by one that
 * returns a fixed folder. Messages are caught by a RecordingMessageBox, and cleanup drops it and
 * the folder and sets the language to 0.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/monitor/XmlOutDlg.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

class TestXmlOutDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyPathIsStoredButKeepsTheDialogOpen();
    void typedPathIsStoredAsTyped();
    void chosenFolderReplacesThePath();
    void cancelStoresNothing();
    void typedFolderGetsTheFileInside();
    void unwritableFileIsRefused();
    void settingsNotSavedKeepTheDialogOpen();

private:
    // Temporary application folder with its own config; rebuilt by every init.
    std::unique_ptr<TempAppDir> m_app;
    // Records each message box the dialog shows, so tests can count them and read the last one.
    std::unique_ptr<RecordingMessageBox> m_boxes;
    // Each onApply call as checkbox state and path; empty means nothing was put in force.
    QList<std::pair<bool, QString>> m_applied;
};

void TestXmlOutDlg::init()
{
    // English, which the literal message texts below expect.
    Session::Set(Session::WithLanguage(1));
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
    m_boxes = std::make_unique<RecordingMessageBox>();
    m_applied.clear();
    ProgramConfig config(m_app->folder());
    QVERIFY(config.SetXmlOpenXml(0));
    QVERIFY(config.SetXmlDir(u"/srv/old/data.xml"_s));
}

void TestXmlOutDlg::cleanup()
{
    m_boxes.reset();
    m_app.reset();
    Session::Set(Session::WithLanguage(0));
}

void TestXmlOutDlg::emptyPathIsStoredButKeepsTheDialogOpen()
{
    CXmlOutDlg dlg(m_app->folder());
    dlg.onApply = [this](bool on, const QString& path) { m_applied.append({on, path}); };
    QCOMPARE(dlg.PathEdit()->text(), u"/srv/old/data.xml"_s);
    QVERIFY(!dlg.OpenCheck()->isChecked());
    dlg.show();
    dlg.OpenCheck()->setChecked(true);
    dlg.PathEdit()->clear();
    // An empty path is still written to the config and applied, yet a message is shown and the
    // dialog stays open with result 0.
    dlg.OnOK();
    const ProgramConfig config(m_app->folder());
    QCOMPARE(config.XmlOpenXml(), 1);
    QCOMPARE(config.XmlDir(), QString());
    QCOMPARE(m_applied, (QList<std::pair<bool, QString>>{{true, QString()}}));
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, u"The file output directory cannot be empty"_s);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
}

void TestXmlOutDlg::typedPathIsStoredAsTyped()
{
    CXmlOutDlg dlg(m_app->folder());
    dlg.PathEdit()->setText(u"/tmp/snapshot/now.xml"_s);
    dlg.OnOK();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(ProgramConfig(m_app->folder()).XmlDir(), u"/tmp/snapshot/now.xml"_s);
    QCOMPARE(ProgramConfig(m_app->folder()).XmlOpenXml(), 0);
    QCOMPARE(m_boxes->count(), 0);
}

void TestXmlOutDlg::chosenFolderReplacesThePath()
{
    CXmlOutDlg dlg(m_app->folder());
    dlg.chooseFolder = [this] { return m_app->path(); };
    dlg.OnSelectFile();
    // A chosen folder becomes that folder plus data.xml in the path edit.
    QCOMPARE(dlg.PathEdit()->text(), QDir(m_app->path()).filePath(u"data.xml"_s));
    dlg.chooseFolder = [] { return QString(); };
    // An empty choice shows a message and keeps the previous path.
    dlg.OnSelectFile();
    QCOMPARE(m_boxes->last().text, u"Invalid directory!"_s);
    QCOMPARE(dlg.PathEdit()->text(), QDir(m_app->path()).filePath(u"data.xml"_s));
}

void TestXmlOutDlg::cancelStoresNothing()
{
    CXmlOutDlg dlg(m_app->folder());
    dlg.onApply = [this](bool on, const QString& path) { m_applied.append({on, path}); };
    dlg.OpenCheck()->setChecked(true);
    dlg.PathEdit()->setText(u"/x/data.xml"_s);
    // Reject writes neither setting and does not call onApply.
    dlg.reject();
    QCOMPARE(ProgramConfig(m_app->folder()).XmlDir(), u"/srv/old/data.xml"_s);
    QCOMPARE(ProgramConfig(m_app->folder()).XmlOpenXml(), 0);
    QVERIFY(m_applied.isEmpty());
}

void TestXmlOutDlg::typedFolderGetsTheFileInside()
{
    // With or without a trailing slash, a folder path gets data.xml appended; the edit, the config
    // and the applied pair all hold the completed file path.
    for (const QString& typed : {m_app->filePath(u"Web"), m_app->filePath(u"Web/")}) {
        CXmlOutDlg dlg(m_app->folder());
        dlg.onApply = [this](bool on, const QString& path) { m_applied.append({on, path}); };
        dlg.OpenCheck()->setChecked(true);
        dlg.PathEdit()->setText(typed);
        dlg.OnOK();
        const QString file = m_app->filePath(u"Web/data.xml");
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.PathEdit()->text(), file);
        QCOMPARE(ProgramConfig(m_app->folder()).XmlDir(), file);
        QCOMPARE(m_applied.last(), (std::pair<bool, QString>{true, file}));
        // Only tried: no file is left behind.
        QVERIFY(!QFile::exists(file));
    }
    QCOMPARE(m_boxes->count(), 0);
}

void TestXmlOutDlg::unwritableFileIsRefused()
{
    CXmlOutDlg dlg(m_app->folder());
    dlg.onApply = [this](bool on, const QString& path) { m_applied.append({on, path}); };
    dlg.show();
    dlg.OpenCheck()->setChecked(true);
    // Below a file, no folder: not even the superuser can write there.
    const QString path = m_app->filePath(u"Lang/config.ini/data.xml");
    dlg.PathEdit()->setText(path);
    dlg.OnOK();
    QCOMPARE(m_boxes->count(), 1);
    // The message ends with the path as typed. Nothing is applied or stored, and the dialog stays
    // open.
    QCOMPARE(m_boxes->last().text, u"The XML file cannot be written: "_s + path);
    QVERIFY(dlg.isVisible());
    QVERIFY(m_applied.isEmpty());
    QCOMPARE(ProgramConfig(m_app->folder()).XmlDir(), u"/srv/old/data.xml"_s);
    // An existing file keeps what it holds.
    const QString existing = m_app->filePath(u"Web/now.xml");
    // A file with known content, to show that the write check leaves an existing file as it was.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<old/>");
    file.close();
    dlg.PathEdit()->setText(existing);
    dlg.OnOK();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The check neither truncated nor rewrote the existing file.
    QCOMPARE(file.readAll(), QByteArray("<old/>"));
}

void TestXmlOutDlg::settingsNotSavedKeepTheDialogOpen()
{
    CXmlOutDlg dlg(m_app->folder());
    dlg.onApply = [this](bool on, const QString& path) { m_applied.append({on, path}); };
    dlg.show();
    // A folder where config.ini should be: nobody can write it.
    const QString config = m_app->folder().ConfigIni();
    // Replacing config.ini with a directory makes saving the settings fail.
    QVERIFY(QFile::remove(config));
    QVERIFY(QDir().mkdir(config));
    dlg.OpenCheck()->setChecked(true);
    dlg.PathEdit()->setText(m_app->filePath(u"Web/data.xml"));
    dlg.OnOK();
    QCOMPARE(m_boxes->count(), 1);
    // The message is kStrSettingsNotSaved filled with the native config path and an empty second
    // argument; only its start is compared.
    QVERIFY(m_boxes->last().text.startsWith(
        LoadResString(HostIds::kStrSettingsNotSaved).arg(QDir::toNativeSeparators(config), QString())));
    // Not in force either: the snapshot would stop at the next start.
    QVERIFY(m_applied.isEmpty());
    QVERIFY(dlg.isVisible());
}

CORVANE_TEST(TestXmlOutDlg)
#include "tst_xmloutdlg.moc"
