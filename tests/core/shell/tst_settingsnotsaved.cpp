/*
 * Tests that each shell command, run while config.ini cannot be written, tells the operator and
 * changes nothing that the file would have to agree with. Each row's Command returns an empty
 * string when nothing changed, or a short note of what did; the told column says whether the
 * command must show the settings-not-saved box itself. init points XDG_CONFIG_HOME at a fresh
 * temporary home and sets language 1 with permission 0; cleanup restores both.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "UserTable.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/shell/AutoRun.h"
#include "core/shell/DbSettings.h"
#include "core/shell/HostIds.h"
#include "core/shell/LoginModel.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/ShutdownSchedule.h"
#include "core/shell/WorkModeSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs one command whose config.ini cannot be written; says what it changed
// anyway (empty when nothing).
using Command = std::function<QString(TempAppDir& app)>;

} // namespace

// A command of the shell whose settings file cannot be written tells the
// operator so, and changes nothing that the file would have to agree with.
class TestSettingsNotSaved : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toldAndNothingChanged_data();
    void toldAndNothingChanged();

private:
    // Owned; deleting it in cleanup removes the temporary home and any autostart entry made there.
    QTemporaryDir* m_home = nullptr;
    QByteArray m_oldXdg;
};

void TestSettingsNotSaved::init()
{
    // The autostart entry goes below a home of the test's own.
    m_home = new QTemporaryDir;
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
    Session::Set({.language = 1, .userPerm = 0});
}

void TestSettingsNotSaved::cleanup()
{
    // Unset when there was no value, so a variable that did not exist does not come back as an
    // empty one.
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    delete m_home;
    Session::Set({.language = 0, .userPerm = 1});
}

void TestSettingsNotSaved::toldAndNothingChanged_data()
{
    QTest::addColumn<bool>("told");   // the command itself shows the box, else its window does
    QTest::addColumn<Command>("command");
    QTest::newRow("timed shutdown") << false << Command([](TempAppDir& app) {
        ShutdownSchedule schedule(app.folder(), app.log());
        schedule.Load(QDateTime::currentDateTime());
        const bool saved = schedule.Save(true, QDateTime::currentDateTime().addSecs(3600));
        // A change counts if Save claims success or the schedule was left enabled.
        return saved || schedule.Enabled() ? u"armed"_s : QString();
    });
    QTest::newRow("work mode") << false << Command([](TempAppDir& app) {
        MainFrameState hub(app.folder(), app.log());
        ShellFrameState frame(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), app.folder(), app.log());
        // Starts from port 60000; the decision asks for another port, which must not take effect
        // while the file cannot be written.
        frame.SetWorkModeSettings(1, 60000, u"10.0.0.5"_s);
        using namespace WorkModeSettings;
        const bool applied = Apply(Decide({2, u"61000"_s, QString()}, {1, 60000, u"10.0.0.5"_s}), frame);
        return applied || frame.WorkModePort() != 60000 ? u"port in force"_s : QString();
    });
    QTest::newRow("database login") << true << Command([](TempAppDir& app) {
        return DbSettings::SaveSettings(app.folder(), {u"db.example"_s, u"corvane"_s, u"op"_s, u"secret"_s})
            ? u"said saved"_s
            : QString();
    });
    QTest::newRow("database kind") << true << Command([](TempAppDir& app) {
        // Always returns empty: this row is checked only through the box it shows.
        DbSettings::ChooseEmbedded(app.folder(), false);
        return QString();
    });
    QTest::newRow("last user") << true << Command([](TempAppDir& app) {
        if (!WriteUserRows(app.folder(), {{u"admin"_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}))
            return u"no user table"_s;
        LoginModel model(app.folder());
        int perm = -1;
        // Logged in all the same: only the name to offer next time is lost.
        return model.Load() && model.Login(u"admin"_s, u"580794"_s, false, 0, 0, perm) == LoginModel::Result::LoggedIn
            ? QString()
            : u"not logged in"_s;
    });
    QTest::newRow("autorun on") << true << Command([](TempAppDir& app) {
        // The entry counts as made if the command reports success or the desktop file exists under
        // the test's home.
        const bool mark = AutoRun::OnAutoRunCommand(app.folder(), false, u"/opt/corvane/bin/corvane"_s);
        return mark || QFile::exists(AutoRun::DesktopFilePath()) ? u"entry made"_s : QString();
    });
    QTest::newRow("autorun off") << true << Command([](TempAppDir& app) {
        // The entry is written first, then turning autorun off must leave it pointing at the same
        // program.
        if (!AutoRun::Enable(app.folder(), u"/opt/corvane/bin/corvane"_s))
            return u"no entry to begin with"_s;
        const bool mark = AutoRun::OnAutoRunCommand(app.folder(), true, u"/opt/corvane/bin/corvane"_s);
        return !mark || AutoRun::EntryProgram() != u"/opt/corvane/bin/corvane"_s ? u"entry gone"_s : QString();
    });
}

void TestSettingsNotSaved::toldAndNothingChanged()
{
    QFETCH(bool, told);
    QFETCH(Command, command);
    TempAppDir app;
    QVERIFY(app.isValid());
    // A folder where the file should be: no writer gets past it, root neither.
    const QString config = app.folder().ConfigIni();
    // A folder replaces config.ini, so every write to that path fails, even as root.
    QVERIFY(QFile::remove(config));
    QVERIFY(QDir().mkdir(config));
    // Every question is answered yes, so each command goes on to its write.
    RecordingMessageBox boxes(IDYES);

    QCOMPARE(command(app), QString());
    if (told) {
        // The expected start is the resource text with the native path and an empty reason. The
        // real box must start with it and be longer, carrying the reason.
        const QString text = LoadResString(HostIds::kStrSettingsNotSaved).arg(QDir::toNativeSeparators(config), QString());
        QCOMPARE(boxes.last().text.left(text.size()), text);
        QVERIFY(boxes.last().text.size() > text.size());   // and why
    }
    // No box may promise that a change applies after a restart, since nothing was saved.
    for (const RecordingMessageBox::Box& box : boxes.boxes())
        QVERIFY2(box.text != LoadResString(HostIds::kStrAfterRestart), "told to restart for a change not saved");
}

CORVANE_TEST(TestSettingsNotSaved)
#include "tst_settingsnotsaved.moc"
