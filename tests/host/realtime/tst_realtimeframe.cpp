/*
 * Runs the whole main window over a shell fixture with stored stations, stores one real-time
 * record for each of stations 1 to 3, then deletes station 2 with the delete command. Two message
 * boxes are answered by script: the queued IDYES answers the first, and the second, the question
 * about stored data, gets the row's answer. The stored rows left behind are then compared with
 * what that answer should leave.
 */
#include "CurrentRows.h"
#include "RealtimeFixture.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/realtime/RealtimeIds.h"

#include "host/monitor/MonitorServices.h"
#include "host/realtime/CurDataFormView.h"
#include "host/shell/DevTabView.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/MainFrame.h"
#include "core/shell/MainFrameState.h"
#include "core/common/ResStrings.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The page in the running main window, and the question that deleting a
// station asks about its stored data.
class TestRealtimeFrame : public QObject
{
    Q_OBJECT

private slots:
    void deleteAsksAboutTheData_data();
    void deleteAsksAboutTheData();
};

void TestRealtimeFrame::deleteAsksAboutTheData_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stations");   // idfac of the rows left, in time order
    // Rows carry idfac as their first '|' field. After a yes, station 2's row is gone and the
    // former station 3 now appears as 2; after a no, its row stays but is filed under idfac 0,
    // between 1 and 2 in time order.
    QTest::newRow("yes: the rows go") << IDYES << QStringList{u"1"_s, u"2"_s};
    QTest::newRow("no: the rows stay under 0") << IDNO << QStringList{u"1"_s, u"0"_s, u"2"_s};
}

void TestRealtimeFrame::deleteAsksAboutTheData()
{
    QFETCH(int, answer);
    QFETCH(QStringList, stations);
    Session::Set({.language = 1, .userPerm = 0});
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    fixture.boxes().setAnswer(answer);
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    frame.resize(1000, 640);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    QVERIFY(frame.RealtimeView());
    QCOMPARE(frame.TabView()->widget(0), frame.RealtimeView());

    // One stored record each of stations 1, 2 and 3.
    for (int f = 1; f <= 3; ++f)
        frame.Monitor().Intake().OnRealtimeRecord(f, RealtimeFixture::Record(f, 0, {10.0 * f}));
    // WaitForWriter blocks until the intake has stored the three records, so the row count read
    // next is complete.
    frame.Monitor().Intake().WaitForWriter();
    QCOMPARE(CurrentRows(frame.State().DataDb().Settings()).size(), 3);

    CDevTreeView* tree = frame.Tree();
    // Selecting tree row {1, 0} must make station 2 current, because the delete command acts on
    // the current station.
    tree->setCurrentIndex(TreeIndex(tree, {1, 0}));
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 2);
    fixture.boxes().clear();
    fixture.boxes().queueAnswers({IDYES});
    frame.OnCommand(HostIds::kCmdDeleteDevice);
    // QTRY_COMPARE keeps checking until the station count drops to 3, instead of checking once
    // right after the command.
    QTRY_COMPARE(frame.State().GetStationCount(), 3);
    QCOMPARE(fixture.boxes().count(), 2);
    QCOMPARE(fixture.boxes().last().text, LoadResString(RealtimeIds::kStrDeleteStationData));
    QCOMPARE(fixture.boxes().last().type, MB_YESNO | MB_ICONQUESTION);

    QStringList left;
    for (const QString& row : CurrentRows(frame.State().DataDb().Settings()))
        left << row.section(u'|', 0, 0);
    QCOMPARE(left, stations);
}

CORVANE_TEST(TestRealtimeFrame)
#include "tst_realtimeframe.moc"
