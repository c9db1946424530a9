/*
 * Tests two things: turning the autostart entry on and off, and how the menu commands resolve and
 * start their programs. Before each test, init points HOME at a fresh temporary directory, so the
 * autostart file lands there, and cleanup restores the previous environment. The autorun tests
 * drive AutoRun::OnAutoRunCommand through a RecordingMessageBox that gives a fixed answer and
 * records every message. They then check the entry file, the program the entry names and the
 * AutoRun mark in ProgramConfig. The launcher tests write [Tools] keys into a temporary program
 * folder's config.ini, then compare the resolved command or the single message shown.
 */
#include "ProgramsOnPath.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/IniFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/AutoRun.h"
#include "core/shell/HostIds.h"
#include "core/shell/ProgramLauncher.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The autorun entry (in a temporary home) and the programs of the menus.
class TestFrameCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void autoRunOnAndOff();
    void autoRunAnswerNoChangesNothing();
    void autoRunKeepsAnEntryThatIsRight();
    void autoRunPathWithSpecialCharacters();
    void autoRunCarriesTheProgramFolder();
    void launcherCommands_data();
    void launcherCommands();
    void missingProgramShowsTheMessage_data();
    void missingProgramShowsTheMessage();
    void helpOpensTheShippedGuide();
    void helpWithoutAViewerNamesTheGuide_data();
    void helpWithoutAViewerNamesTheGuide();

private:
    // Replaced in every init, and destroying the previous QTemporaryDir deletes that test's home
    // directory.
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    // qgetenv gives a null array for an unset variable, which cleanup uses to tell unset apart
    // from empty.
    QByteArray m_oldXdg;
};

void TestFrameCommands::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_home->path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
}

void TestFrameCommands::cleanup()
{
    qputenv("HOME", m_oldHome);
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
}

void TestFrameCommands::autoRunOnAndOff()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // Every question gets the answer Yes, and each message shown is recorded with its text and
    // caption.
    RecordingMessageBox boxes(IDYES);
    const QString entry = m_home->path() + u"/.config/autostart/corvane.desktop"_s;
    QCOMPARE(AutoRun::DesktopFilePath(), entry);

    // The second argument is the current state and the return value is the state afterwards. Here
    // false means off, so the command asks kStrSetAutoRun, writes the entry and saves AutoRun as
    // 1.
    QVERIFY(AutoRun::OnAutoRunCommand(app.folder(), false, u"/opt/corvane/bin/corvane"_s));
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrSetAutoRun));
    QVERIFY(QFile::exists(entry));
    QCOMPARE(AutoRun::EntryProgram(), u"/opt/corvane/bin/corvane"_s);
    QCOMPARE(ProgramConfig(app.folder()).AutoRun(), 1);

    // Passing true turns the entry off, so the command returns false, deletes the file and saves
    // 0.
    QVERIFY(!AutoRun::OnAutoRunCommand(app.folder(), true, u"/opt/corvane/bin/corvane"_s));
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrCancelAutoRun));
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(ProgramConfig(app.folder()).AutoRun(), 0);
    // One message per command: the question itself, with no separate confirmation.
    QCOMPARE(boxes.count(), 2);

    // An entry that cannot be written: the failure message with the entry
    // and the system's reason, nothing saved.
    QVERIFY(QDir().mkpath(entry));   // a folder where the file would go
    // Writing fails because a directory sits at the entry path. The message is kStrAutoRunFailed,
    // a newline, the entry path and the system's reason, and the saved mark stays 0.
    QVERIFY(!AutoRun::OnAutoRunCommand(app.folder(), false, u"/opt/corvane/bin/corvane"_s));
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrAutoRunFailed) + u'\n' + entry + u": Is a directory"_s);
    QCOMPARE(ProgramConfig(app.folder()).AutoRun(), 0);
    // Removing a directory as though it were the file also fails, so the result stays on (true).
    // The system's reason text varies, so only its prefix and that some reason follows are
    // checked.
    QVERIFY(AutoRun::OnAutoRunCommand(app.folder(), true, u"/x"_s));   // cannot remove a folder: mark stays
    QVERIFY(boxes.last().text.startsWith(LoadResString(HostIds::kStrAutoRunFailed) + u'\n' + entry + u": "_s));
    QVERIFY(boxes.last().text.size() > (LoadResString(HostIds::kStrAutoRunFailed) + u'\n' + entry + u": "_s).size());
}

void TestFrameCommands::autoRunAnswerNoChangesNothing()
{
    TempAppDir app;
    RecordingMessageBox boxes(IDNO);
    // With the answer No, an entry that is off stays off and no file is created.
    QVERIFY(!AutoRun::OnAutoRunCommand(app.folder(), false, u"/bin/corvane"_s));
    QVERIFY(!QFile::exists(AutoRun::DesktopFilePath()));
    // Enable writes the entry directly without asking, so answering No to turning it off leaves
    // the file in place; both commands still asked, giving two messages.
    QVERIFY(AutoRun::Enable(app.folder(), u"/bin/corvane"_s));
    QVERIFY(AutoRun::OnAutoRunCommand(app.folder(), true, u"/bin/corvane"_s));
    QVERIFY(QFile::exists(AutoRun::DesktopFilePath()));
    QCOMPARE(boxes.count(), 2);
}

void TestFrameCommands::autoRunKeepsAnEntryThatIsRight()
{
    TempAppDir app;
    RecordingMessageBox boxes(IDYES);
    QVERIFY(AutoRun::Enable(app.folder(), u"/bin/corvane"_s));
    QFile file(AutoRun::DesktopFilePath());
    QVERIFY(file.open(QIODevice::Append));
    file.write("X-Mark=kept\n");
    file.close();
    // The entry already names this folder and program, so the command keeps the file as it is (the
    // appended line survives) and still saves the mark as 1.
    QVERIFY(AutoRun::OnAutoRunCommand(app.folder(), false, u"/bin/corvane"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("X-Mark=kept"));
    QCOMPARE(ProgramConfig(app.folder()).AutoRun(), 1);
}

void TestFrameCommands::autoRunPathWithSpecialCharacters()
{
    // The path holds a space, double quotes, a dollar sign and a backslash, all of which the Exec
    // line must escape.
    const QString program = u"/home/a b/\"q\"/$x\\y/corvane"_s;
    QVERIFY(AutoRun::Enable(ProgramFolder::Default(), program));
    QCOMPARE(AutoRun::EntryProgram(), program);
    QFile file(AutoRun::DesktopFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Exec=\"/home/a b/\\\\\"q\\\\\"/\\\\$x\\\\\\\\y/corvane\"\n"));
}

// The entry names the folder the run was handed, whatever CORVANE_HOME says
// by then, and names none for the default folder.
void TestFrameCommands::autoRunCarriesTheProgramFolder()
{
    RecordingMessageBox boxes(IDYES);
    const QByteArray saved = qgetenv("CORVANE_HOME");
    // CORVANE_HOME points somewhere else, to show that the entry follows the folder passed in
    // rather than the environment.
    qputenv("CORVANE_HOME", "/srv/elsewhere");
    // An installation in a folder of its own, with a '%' the entry format reserves.
    const ProgramFolder folder(u"/srv/wx 100%/home"_s);
    const QString program = u"/opt/100% corvane/corvane"_s;
    // Reads the entry file as bytes, or gives an empty array if it cannot be opened.
    const auto entry = [] {
        QFile file(AutoRun::DesktopFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // All results are captured before CORVANE_HOME is restored, and checked only afterwards, so a
    // failing check cannot leave the variable altered.
    const bool enabled = AutoRun::Enable(folder, program);
    const QByteArray bytes = entry();
    const QString entryProgram = AutoRun::EntryProgram();
    const bool matches = AutoRun::EntryMatches(folder, program);
    // Another folder is another entry: the command writes it anew.
    TempAppDir other;
    // An entry written for one folder does not match another folder with the same program.
    const bool matchesOther = AutoRun::EntryMatches(other.folder(), program);
    const bool commanded = AutoRun::OnAutoRunCommand(other.folder(), false, program);
    const QByteArray rewritten = entry();
    const bool byDefault = AutoRun::Enable(ProgramFolder::Default(), program);
    const QByteArray plain = entry();
    qputenv("CORVANE_HOME", saved);
    if (saved.isNull())
        qunsetenv("CORVANE_HOME");
    QVERIFY(enabled);
    // Each '%' is doubled to '%%', and the folder is passed as a quoted "CORVANE_HOME=..."
    // argument to env.
    QVERIFY2(bytes.contains("Exec=env \"CORVANE_HOME=/srv/wx 100%%/home\" \"/opt/100%% corvane/corvane\"\n"),
             bytes.constData());
    QCOMPARE(entryProgram, program);
    QVERIFY(matches);
    QVERIFY(!matchesOther);
    QVERIFY(commanded);
    const QByteArray otherLine = "Exec=env \"CORVANE_HOME=" + other.folder().Root().toUtf8() + "\" \"/opt/100%% corvane/corvane\"\n";
    QVERIFY2(rewritten.contains(otherLine), rewritten.constData());
    QVERIFY(byDefault);
    QVERIFY2(plain.contains("Exec=\"/opt/100%% corvane/corvane\"\n"), plain.constData());
}

void TestFrameCommands::launcherCommands_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("configured");   // [Tools] value, or the companion's file name
    QTest::addColumn<QStringList>("expected");  // relative to the temporary folder where it starts with '@'
    using T = ProgramLauncher::Target;
    // The companion programs are found by file name in the folder handed to the launcher.
    QTest::newRow("web setup next to the program") << int(T::WebSetup) << u"lintvale"_s << QStringList{u"@lintvale"_s};
    QTest::newRow("disk format next to the program") << int(T::DiskFormat) << u"brenmoor"_s << QStringList{u"@brenmoor"_s};
    // The configured command line is split at spaces, with double quotes grouping words, and sh is
    // resolved on PATH.
    QTest::newRow("serial terminal with arguments")
        << int(T::SerialTerminal) << u"sh -c \"exit 0\" \"a b\""_s << QStringList{u"/bin/sh"_s, u"-c"_s, u"exit 0"_s, u"a b"_s};
    QTest::newRow("port monitor by absolute path") << int(T::PortMonitor) << u"@tool"_s << QStringList{u"@tool"_s};
}

void TestFrameCommands::launcherCommands()
{
    QFETCH(int, target);
    QFETCH(QString, configured);
    QFETCH(QStringList, expected);
    TempAppDir app;
    QTemporaryDir bin;
    // Maps "@name" to a file in the temporary folder, for example "@tool" becomes "<bin>/tool";
    // other strings pass through unchanged.
    const auto local = [&](QString s) { return s.startsWith(u'@') ? bin.path() + u'/' + s.mid(1) : s; };
    // Owner-executable stub scripts that exit 0, so actually launching them raises no message.
    for (const QString& name : {u"lintvale"_s, u"brenmoor"_s, u"tool"_s}) {
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const ProgramLauncher launcher(app.folder(), bin.path());
    IniFile ini(app.folder().ConfigIni());
    // Both keys are cleared first so that only the row's own target has a configured value.
    ini.WriteString(u"Tools", u"SerialTerminal", QString());
    ini.WriteString(u"Tools", u"PortMonitor", QString());
    const auto t = ProgramLauncher::Target(target);
    if (t == ProgramLauncher::Target::SerialTerminal)
        ini.WriteString(u"Tools", u"SerialTerminal", configured);
    if (t == ProgramLauncher::Target::PortMonitor)
        ini.WriteString(u"Tools", u"PortMonitor", local(configured));
    QStringList want;
    for (const QString& s : expected)
        want << local(s);
    QStringList got = launcher.Command(t);
    // PATH may resolve sh somewhere other than /bin/sh, so any result whose file name is sh is
    // normalised before comparing.
    if (!got.isEmpty() && want.value(0) == u"/bin/sh"_s)
        got[0] = QFileInfo(got[0]).fileName() == u"sh"_s ? u"/bin/sh"_s : got[0];
    QCOMPARE(got, want);
    RecordingMessageBox boxes;
    // Really starts the resolved program; success shows no message.
    launcher.OnLaunchCommand(t);
    QCOMPARE(boxes.count(), 0);
}

void TestFrameCommands::missingProgramShowsTheMessage_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("message");
    using T = ProgramLauncher::Target;
    // A help document or companion program that is missing gets the generic cannot-open text, not
    // a message naming a key.
    const QString cannotOpen = LoadResString(HostIds::kStrCannotOpen);
    // An outside program names the key that sets it.
    QTest::newRow("report program not configured")
        << int(T::ReportProgram) << QString() << LoadResString(HostIds::kStrToolNotSet).arg(u"Report"_s);
    // kStrToolNotFound is filled with the configured value and the name of its [Tools] key.
    QTest::newRow("serial terminal missing") << int(T::SerialTerminal) << u"/no/such/sscom"_s
        << LoadResString(HostIds::kStrToolNotFound).arg(u"/no/such/sscom"_s, u"SerialTerminal"_s);
    // A value that does not name an executable program counts as not found.
    QTest::newRow("port monitor not executable") << int(T::PortMonitor) << u"Lang/config.ini"_s
        << LoadResString(HostIds::kStrToolNotFound).arg(u"Lang/config.ini"_s, u"PortMonitor"_s);
    QTest::newRow("no help document") << int(T::Help) << u"no/such/help.html"_s << cannotOpen;
    // The empty companion folder leaves both companions missing.
    QTest::newRow("web setup missing") << int(T::WebSetup) << QString() << cannotOpen;
    QTest::newRow("disk format missing") << int(T::DiskFormat) << QString() << cannotOpen;
}

void TestFrameCommands::missingProgramShowsTheMessage()
{
    QFETCH(int, target);
    QFETCH(QString, configured);
    QFETCH(QString, message);
    TempAppDir app;
    QTemporaryDir empty;
    const ProgramLauncher launcher(app.folder(), empty.path());
    IniFile ini(app.folder().ConfigIni());
    // The same value goes into all four keys; only the key of the row's target matters.
    for (const QString& key : {u"Report"_s, u"SerialTerminal"_s, u"PortMonitor"_s, u"Help"_s})
        ini.WriteString(u"Tools", key, configured);
    RecordingMessageBox boxes;
    launcher.OnLaunchCommand(ProgramLauncher::Target(target));
    // Exactly one message, with the kStrPrompt caption.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, message);
    QCOMPARE(boxes.last().caption, LoadResString(HostIds::kStrPrompt));
}

void TestFrameCommands::helpOpensTheShippedGuide()
{
    TempAppDir app;
    // The folder comes with the guide in both languages and no [Tools] Help of its own.
    QCOMPARE(IniFile(app.folder().ConfigIni()).ReadString(u"Tools", u"Help", u"unset"_s), QString());
    // Language 0 selects the Chinese guide and language 1 the English one.
    for (const int language : {0, 1}) {
        const Session::Scope session(Session::WithLanguage(language));
        const QString guide = app.filePath(language == 0 ? u"Help/guide_zh.html" : u"Help/guide_en.html");
        // Over 1000 bytes, to show that a real guide ships in the folder.
        QVERIFY2(QFileInfo(guide).size() > 1000, qPrintable(guide));
        const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
        // Help resolves to xdg-open with the guide as its argument, or to an empty command when
        // xdg-open is not on PATH.
        QCOMPARE(ProgramLauncher(app.folder(), QString()).Command(ProgramLauncher::Target::Help),
                 opener.isEmpty() ? QStringList() : QStringList({opener, guide}));
    }
    Session::Set(Session::WithLanguage(1));
}

void TestFrameCommands::helpWithoutAViewerNamesTheGuide_data()
{
    QTest::addColumn<QByteArray>("opener");   // the xdg-open on the PATH; empty: none at all
    QTest::addColumn<bool>("named");          // whether the message names the guide
    QTest::newRow("no xdg-open") << QByteArray() << true;
    // What xdg-open does on a machine without a browser or desktop.
    QTest::newRow("xdg-open finds no method")
        << QByteArray("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n") << true;
    // The opener dies from a signal instead of exiting.
    QTest::newRow("xdg-open is killed") << QByteArray("#!/bin/sh\nkill -9 $$\n") << true;
    QTest::newRow("xdg-open opens it") << QByteArray("#!/bin/sh\necho \"$1\" > \"${0%/*}/opened\"\n") << false;
}

void TestFrameCommands::helpWithoutAViewerNamesTheGuide()
{
    QFETCH(QByteArray, opener);
    QFETCH(bool, named);
    TempAppDir app;
    // Only the folder with (or without) the fake opener.
    const ProgramsOnPath bin;
    if (!opener.isEmpty())
        QVERIFY(bin.Add(u"xdg-open"_s, opener));
    if (opener.isEmpty())
        QVERIFY(QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty());
    const ProgramLauncher launcher(app.folder(), QString());
    for (const int language : {0, 1}) {
        const Session::Scope session(Session::WithLanguage(language));
        const QString guide = app.filePath(language == 0 ? u"Help/guide_zh.html" : u"Help/guide_en.html");
        RecordingMessageBox boxes;
        // Null when no opener is found; otherwise it guards the running process until that process
        // is deleted.
        QPointer<QProcess> running = launcher.OpenHelp();
        QCOMPARE(running.isNull(), opener.isEmpty());
        // The opener's end is seen on the event loop; the process goes once it is.
        QTRY_VERIFY_WITH_TIMEOUT(running.isNull(), 10000);
        // Both a failing exit status and a crash give the kStrNoHelpViewer message with the
        // guide's path.
        QCOMPARE(boxes.count(), named ? 1 : 0);
        if (named) {
            QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrNoHelpViewer).arg(guide));
            QCOMPARE(boxes.last().caption, LoadResString(HostIds::kStrPrompt));
            QVERIFY(boxes.last().text.contains(guide));
        } else {
            QFile opened(bin.FilePath(u"opened"_s));
            QVERIFY(opened.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(opened.readAll()).trimmed(), guide);
        }
    }
    // A missing guide is still the message that the document cannot be opened.
    const Session::Scope session(Session::WithLanguage(1));
    // With the English guide removed, OpenHelp starts nothing and shows kStrCannotOpen rather than
    // the viewer message.
    QVERIFY(QFile::remove(app.filePath(u"Help/guide_en.html")));
    RecordingMessageBox boxes;
    QVERIFY(!launcher.OpenHelp());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrCannotOpen));
}

CORVANE_TEST(TestFrameCommands)
#include "tst_framecommands.moc"
