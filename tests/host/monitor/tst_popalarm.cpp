/*
 * Covers the alarm pop-up and the table that keeps one pop-up per station and channel. Most tests
 * drive AlarmPopupTable directly with ShowAlarm, HideAlarm and PopUp, checking placement, refresh
 * in place, hiding by the close label and dragging. Two build MonitorServices on a CommFixture
 * frame and feed realtime records through its intake, so pop-ups and acknowledgements follow the
 * real alarm episodes and a station delete. The session language is set to 1 before each test and
 * back to 0 after it.
 */
#include "CommFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/monitor/AlarmPopupTable.h"
#include "host/monitor/DlgPopAlarmNew.h"
#include "host/monitor/MonitorServices.h"
#include "core/common/ResStrings.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/monitor/SmsService.h"
#include "core/monitor/SmsSettings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Texts for station North, quantity Temp, in °C. The struct takes the upper limit before the
// lower, so Texts(40) means 40 against limits 0 and 30.
AlarmPopupTexts Texts(double value, double lower = 0.0, double upper = 30.0)
{
    return AlarmPopupTexts{u"North"_s, u"Temp"_s, u"2024-05-17 08:30:00"_s, value, upper, lower, u"°C"_s, 1};
}

} // namespace

class TestPopAlarm : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void texts_data();
    void texts();
    void placedAtTheCornerAndRefreshedInPlace();
    void keptClearOfThePanelAndOfOtherStations();
    void keysKeepItOpenAndXHides();
    void closingAcknowledgesUntilBackWithin();
    void draggedFromAnywhere();
    void anyStationNumber();
    void popUpsAndAcknowledgementsFollowAStationDelete();
};

void TestPopAlarm::texts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("lines");   // 1224, 1225, 1152, 1226, 1193
    // Values are shown with one decimal, so 35.25 reads 35.2, and the direction line follows which
    // limit is crossed.
    QTest::newRow("above") << 1 << 35.25 << QStringList{u"North"_s, u"Temp alarm!"_s, u"Time: 2024-05-17 08:30:00"_s,
        u"Current / set value: 35.2/30.0 °C"_s, u"Temp is above the set value"_s};
    QTest::newRow("below") << 1 << -2.0 << QStringList{u"North"_s, u"Temp alarm!"_s, u"Time: 2024-05-17 08:30:00"_s,
        u"Current / set value: -2.0/0.0 °C"_s, u"Temp is below the set value"_s};
    QTest::newRow("Chinese") << 0 << -2.0 << QStringList{u"North"_s, u"Temp报警!"_s, u"时间:2024-05-17 08:30:00"_s,
        u"当前值/设定值 -2.0/0.0 °C"_s, u"当前Temp值小于设定值"_s};
    // Equal to a limit: the value and direction lines keep their texts.
    QTest::newRow("equal") << 1 << 30.0 << QStringList{u"North"_s, u"Temp alarm!"_s, u"Time: 2024-05-17 08:30:00"_s,
        u"Current / set value: 10/100 mm"_s, u"Evaporation is below the set value"_s};
}

void TestPopAlarm::texts()
{
    QFETCH(int, language);
    QFETCH(double, value);
    QFETCH(QStringList, lines);
    const Session::Scope session(Session::WithLanguage(language));
    CDlgPopAlarmNew popup;
    popup.m_texts = Texts(value);
    popup.UpdateTexts();
    QStringList got;
    // Reads the five lines by control id in the same order as the expected list.
    for (int id : {1224, 1225, 1152, 1226, 1193})
        got.append(popup.ControlText(id));
    QCOMPARE(got, lines);
    QVERIFY(!popup.Picture().isNull());
}

void TestPopAlarm::placedAtTheCornerAndRefreshedInPlace()
{
    QWidget main;
    main.setGeometry(20, 10, 700, 560);
    main.show();
    AlarmPopupTable table(&main);
    table.ShowAlarm(1, 0, Texts(40));
    CDlgPopAlarmNew* popup = table.PopUp(1, 0);
    QVERIFY(popup && popup->isVisible());
    QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect frame = main.frameGeometry();
    // A new pop-up's frame sits in the bottom-right corner of the main window's frame.
    QCOMPARE(popup->frameGeometry().bottomRight(), frame.bottomRight());

    popup->move(10, 10);
    // A second reading for the same station and channel refreshes the texts but keeps a position
    // the user moved it to, and adds no pop-up.
    table.ShowAlarm(1, 0, Texts(41));
    QCOMPARE(popup->pos(), QPoint(10, 10));
    QVERIFY(popup->ControlText(CDlgPopAlarmNew::kValue).contains(u"41.0/30.0"_s));
    QCOMPARE(table.Count(), 1);

    table.HideAlarm(1, 0);
    QVERIFY(!popup->isVisible());
    table.ShowAlarm(1, 0, Texts(-1));
    // Hiding keeps the pop-up; showing again reuses it and places it back in the corner.
    QCOMPARE(table.PopUp(1, 0), popup);
    QCOMPARE(popup->frameGeometry().bottomRight(), frame.bottomRight());
    table.HideAlarm(7, 3);   // never shown: nothing to hide
    QVERIFY(!table.PopUp(7, 3));
}

// The panel never lies over a pop-up: shown there, it sends the pop-up
// beside or above it at once, and a new reading of a pop-up dragged beneath
// it brings it out; other stations' pop-ups take places of their own, the
// channels of one station share one.
void TestPopAlarm::keptClearOfThePanelAndOfOtherStations()
{
    QWidget main;
    main.setGeometry(20, 10, 700, 560);
    main.show();
    QWidget panel(nullptr, Qt::Tool);
    const QRect frame = main.frameGeometry();
    // The panel covers the main window's bottom-right corner, 10 pixels in, exactly where the
    // first pop-up lands.
    panel.setGeometry(frame.right() - 340, frame.bottom() - 290, 330, 280);
    AlarmPopupTable table(&main);
    table.KeepClearOf(&panel);
    table.ShowAlarm(1, 0, Texts(40));
    CDlgPopAlarmNew* first = table.PopUp(1, 0);
    QCOMPARE(first->frameGeometry().bottomRight(), main.frameGeometry().bottomRight());

    panel.show();
    // Showing the panel moves the pop-up off it; QTRY waits because the move follows the show
    // event.
    QTRY_VERIFY(!first->frameGeometry().intersects(panel.frameGeometry()));
    QVERIFY(first->isVisible());

    table.ShowAlarm(2, 0, Texts(40));
    table.ShowAlarm(1, 3, Texts(40));
    CDlgPopAlarmNew* second = table.PopUp(2, 0);
    QVERIFY(!second->frameGeometry().intersects(panel.frameGeometry()));
    QVERIFY(!second->frameGeometry().intersects(first->frameGeometry()));
    // Channel 3 of station 1 takes the same place as channel 0, while station 2 gets a place clear
    // of both.
    QCOMPARE(table.PopUp(1, 3)->pos(), first->pos());

    // Dragged beneath the panel, it stays there until its next reading.
    first->move(panel.pos());
    QCOMPARE(first->pos(), panel.pos());
    // The new reading moves it out from under the panel without landing on station 2's pop-up.
    table.ShowAlarm(1, 0, Texts(42));
    QVERIFY(!first->frameGeometry().intersects(panel.frameGeometry()));
    QVERIFY(!first->frameGeometry().intersects(second->frameGeometry()));
}

void TestPopAlarm::keysKeepItOpenAndXHides()
{
    AlarmPopupTable table(nullptr);
    table.ShowAlarm(2, 5, Texts(40));
    CDlgPopAlarmNew* popup = table.PopUp(2, 5);
    // Escape and Return leave it open; only the label named label<kClose> hides it, and the next
    // reading shows it again.
    QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(popup, Qt::Key_Return);
    QVERIFY(popup->isVisible());
    QWidget* close = popup->findChild<QWidget*>(u"label%1"_s.arg(CDlgPopAlarmNew::kClose));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    table.ShowAlarm(2, 5, Texts(45));
    QVERIFY(popup->isVisible());
}

void TestPopAlarm::closingAcknowledgesUntilBackWithin()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(f.app.isValid());
    CStationRecord hill = CommFixture::Station(u"Hill"_s, 1, 1, 2);
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].enabled = true;
    alarms[0].lower = 0;
    alarms[0].upper = 30;
    hill.SetAlarmConfigs(alarms);
    f.Add(hill);
    ShellFrameState shell(f.frame->Status(), f.frame->Registry(), f.frame->Comms(), f.frame->DataDb(), f.app.folder(), f.app.log());
    QWidget main;
    MonitorServices services(f.frame->Registry(), f.frame->Status(), f.frame->Comms(), f.frame->DataDb().Settings(),
                             shell, f.app.folder(), f.app.log(), &main);
    // Feeds one record for station 1 with every dot set and waits for the writer, so the alarm
    // check has run before the assertions.
    const auto record = [&services](double value) {
        COneData r;
        r.year = 2024;
        r.value[0] = value;
        r.dots.fill(1);
        services.Intake().OnRealtimeRecord(1, r);
        services.Intake().WaitForWriter();
    };
    // 35 is over the upper limit of 30, so the pop-up opens.
    record(35);
    CDlgPopAlarmNew* popup = services.PopUps().PopUp(1, 0);
    QVERIFY(popup && popup->isVisible());
    QTest::mouseClick(popup->findChild<QWidget*>(u"label%1"_s.arg(CDlgPopAlarmNew::kClose)), Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    QVERIFY(services.Episodes().IsAcknowledged(1, 0));
    // The same alarm goes on, also across a short while back within its
    // limits: the pop-up stays closed.
    record(36);
    // 20 is back within limits, yet the episode stays acknowledged and 34 does not reopen the
    // pop-up.
    record(20);
    record(34);
    QVERIFY(!popup->isVisible());
    QVERIFY(services.Episodes().IsAcknowledged(1, 0));
    // An alarm that ends at the first record back within: over again is a
    // new alarm, and it shows.
    SmsSettings settings = services.Sms().Settings();
    // With clearMinutes at 0 the first record within limits ends the episode, so 31 starts a new,
    // unacknowledged alarm that shows.
    settings.clearMinutes = 0;
    services.Sms().SetSettings(settings);
    record(20);
    QVERIFY(!services.Episodes().IsAcknowledged(1, 0));
    record(31);
    QVERIFY(popup->isVisible());
}

void TestPopAlarm::draggedFromAnywhere()
{
    AlarmPopupTable table(nullptr);
    table.ShowAlarm(1, 0, Texts(40));
    CDlgPopAlarmNew* popup = table.PopUp(1, 0);
    QWidget* line = popup->findChild<QWidget*>(u"label%1"_s.arg(CDlgPopAlarmNew::kTime));
    const QPoint start = popup->pos();
    // Press at (5,5) and move to (45,25) on the time line: the pop-up moves by the same (40,20).
    QTest::mousePress(line, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), line->mapToGlobal(QPointF(45, 25)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(line, &move);
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(45, 25));
    QCOMPARE(popup->pos(), start + QPoint(40, 20));
    QVERIFY(popup->isVisible());
}

void TestPopAlarm::anyStationNumber()
{
    AlarmPopupTable table(nullptr);
    // Station numbers 255 and 1000 and channel 15 each get a pop-up of their own.
    table.ShowAlarm(255, 15, Texts(40));
    table.ShowAlarm(1000, 0, Texts(40));
    QVERIFY(table.PopUp(255, 15)->isVisible());
    QVERIFY(table.PopUp(1000, 0)->isVisible());
    QCOMPARE(table.Count(), 2);
}

// The program's alarm keepers follow a delete: the deleted station's pop-up
// goes, the later ones move down with their acknowledgement, and closing one
// afterwards acknowledges its station under its new number.
void TestPopAlarm::popUpsAndAcknowledgementsFollowAStationDelete()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(f.app.isValid());
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].enabled = true;
    alarms[0].lower = 0;
    alarms[0].upper = 30;
    for (const QString& name : {u"Hill"_s, u"Lake"_s, u"Ridge"_s}) {
        // Hill, Lake and Ridge become stations 1, 2 and 3, each alarming on channel 0 outside
        // 0..30.
        CStationRecord station = CommFixture::Station(name, 1, f.frame->GetStationCount() + 1, 2);
        station.SetAlarmConfigs(alarms);
        f.Add(station);
    }
    ShellFrameState shell(f.frame->Status(), f.frame->Registry(), f.frame->Comms(), f.frame->DataDb(), f.app.folder(), f.app.log());
    QWidget main;
    MonitorServices services(f.frame->Registry(), f.frame->Status(), f.frame->Comms(), f.frame->DataDb().Settings(),
                             shell, f.app.folder(), f.app.log(), &main);
    const auto record = [&services](int FacIndex, double value) {
        COneData r;
        r.year = 2024;
        r.value[0] = value;
        r.dots.fill(1);
        services.Intake().OnRealtimeRecord(FacIndex, r);
        services.Intake().WaitForWriter();
    };
    const auto close = [](CDlgPopAlarmNew* popup) {
        QTest::mouseClick(popup->findChild<QWidget*>(u"label%1"_s.arg(CDlgPopAlarmNew::kClose)), Qt::LeftButton);
    };
    for (int station = 1; station <= 3; ++station)
        record(station, 35);
    CDlgPopAlarmNew* lake = services.PopUps().PopUp(2, 0);
    CDlgPopAlarmNew* ridge = services.PopUps().PopUp(3, 0);
    QVERIFY(lake && ridge && lake->isVisible());
    close(ridge);
    QVERIFY(services.Episodes().IsAcknowledged(3, 0));

    // Removing station 1 drops Hill's pop-up from the table and renumbers Lake to 1 and Ridge to
    // 2; Ridge's acknowledgement moves to 2 and none is left at 3.
    QVERIFY(f.frame->StationRemoved(1));
    QCOMPARE(services.PopUps().Count(), 2);
    QCOMPARE(services.PopUps().PopUp(1, 0), lake);
    QCOMPARE(services.PopUps().PopUp(2, 0), ridge);
    QVERIFY(!services.PopUps().PopUp(3, 0));
    QVERIFY(services.Episodes().IsAcknowledged(2, 0));
    QVERIFY(!services.Episodes().IsAcknowledged(1, 0));
    // Ridge's alarm lasts: its pop-up stays closed.
    record(2, 36);
    QVERIFY(!ridge->isVisible());
    QVERIFY(lake->isVisible());
    // Closing Lake acknowledges it under its new number 1, and number 3 stays unacknowledged.
    close(lake);
    QVERIFY(services.Episodes().IsAcknowledged(1, 0));
    QVERIFY(!services.Episodes().IsAcknowledged(3, 0));
}

CORVANE_TEST(TestPopAlarm)
#include "tst_popalarm.moc"
