/*
 * Tests the main frame's data-database command and its superuser gating by building CMainFrame
 * over a ShellFixture and triggering its actions. The fixture's recording box handler supplies
 * answers to the frame's questions and records every text shown, and ProgramConfig read afresh
 * from the app folder shows what each command stored. User permission is reset to 0 around each
 * case; the second case raises it to 1 to see commands disabled and refused.
 */
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/shell/CorvaneApp.h"
#include "host/shell/MainFrame.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"

#include <QAction>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace HostIds;

// The frame's data-database and superuser rules, through its commands.
class TestFrameMenu : public QObject
{
    Q_OBJECT

private slots:
    // At permission 0 all four configuration commands are expected enabled.
    void init() { Session::Set(Session::WithUserPerm(0)); }
    void cleanup() { Session::Set(Session::WithUserPerm(0)); }
    void accessChoice();
    void configurationCommandsNeedTheSuperuser();
};

void TestFrameMenu::accessChoice()
{
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    ProgramConfig(fixture.app().folder()).SetDbMenuID(kCmdSqlServer);
    ProgramConfig(fixture.app().folder()).SetDbType(1);
    ProgramConfig(fixture.app().folder()).SetDbServer(u"127.0.0.1:1"_s);   // nothing listens: the frame stays up
    {
        CMainFrame frame(fixture.app().folder(), fixture.app().log());
        fixture.boxes().clear();
        // IDNO refuses the change question, so the stored choice must stay kCmdSqlServer.
        fixture.boxes().setAnswer(IDNO);
        frame.Command(kCmdAccess)->trigger();
        QCOMPARE(fixture.boxes().last().text, LoadResString(kStrChangeDb));
        QCOMPARE(ProgramConfig(fixture.app().folder()).DbMenuID(), kCmdSqlServer);
        // IDYES accepts: the choice and DbType 0 are written and a restart notice is shown.
        fixture.boxes().setAnswer(IDYES);
        frame.Command(kCmdAccess)->trigger();
        QCOMPARE(ProgramConfig(fixture.app().folder()).DbMenuID(), kCmdAccess);
        QCOMPARE(ProgramConfig(fixture.app().folder()).DbType(), 0);
        QCOMPARE(fixture.boxes().last().text, LoadResString(kStrAfterRestart));
        // The marks show the running program's database until the next start.
        QVERIFY(frame.Command(kCmdSqlServer)->isChecked());
        QVERIFY(!frame.Command(kCmdAccess)->isChecked());
    }
    // Chosen already: nothing asked, nothing written.
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    fixture.boxes().clear();
    frame.Command(kCmdAccess)->trigger();
    QCOMPARE(fixture.boxes().count(), 0);
    QVERIFY(frame.Command(kCmdAccess)->isChecked());
}

void TestFrameMenu::configurationCommandsNeedTheSuperuser()
{
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    {
        CMainFrame frame(fixture.app().folder(), fixture.app().log());
        // All four are enabled at permission 0; at permission 1 only kCmdAccess and kCmdDataBackup
        // are checked as disabled, while kCmdWebServer stays enabled.
        for (const int id : {kCmdAccess, kCmdDataBackup, kCmdAutoRun, kCmdWebServer})
            QVERIFY2(frame.Command(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    Session::Set(Session::WithUserPerm(1));
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    QVERIFY(!frame.Command(kCmdAccess)->isEnabled());
    QVERIFY(!frame.Command(kCmdDataBackup)->isEnabled());
    QVERIFY(frame.Command(kCmdWebServer)->isEnabled());
    // The handler checks again.
    fixture.boxes().clear();
    // Remembered to prove the refused handler wrote nothing.
    const int dbType = ProgramConfig(fixture.app().folder()).DbType();
    // OnCommand reaches the handler directly, bypassing the disabled action.
    frame.OnCommand(kCmdAccess);
    QCOMPARE(fixture.boxes().last().text, LoadResString(kStrNeedSuperuser));
    QCOMPARE(ProgramConfig(fixture.app().folder()).DbType(), dbType);
    frame.OnCommand(kCmdDataBackup);
    // The backup command records a box of its own too, making two since the clear.
    QCOMPARE(fixture.boxes().count(), 2);
}

CORVANE_TEST(TestFrameMenu)
#include "tst_framemenu.moc"
