/*
 * Exercises the real-time page on a fixture folder. Stations are added with fixed channel
 * catalogues, records are pushed in through Feed, and the page's panels, chart calls, edits and
 * timers are read back. Each control wrapper keeps the last call per member and a call count,
 * which shows what the page sent: member 15 adds one curve point, 14 loads a whole curve and 18
 * clears the chart. The helpers pad records to sixteen channels with the missing marker and read
 * numbers or texts out of recorded calls.
 */
#include "RealtimeFixture.h"
#include "TestRegistry.h"

#include "host/realtime/ModelPanels.h"
#include "host/shell/DevTreeView.h"
#include "host/realtime/ShowEdit.h"
#include "host/realtime/ZDZFZDlg.h"
#include "core/common/MessageBox.h"
#include "core/monitor/CurveBuffer.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace Qt::StringLiterals;
using PanelPlan::PanelKind;

namespace {

QList<double> Values(std::initializer_list<double> first)
{
    QList<double> values(first);
    while (values.size() < 16)
        values.append(32767.0);
    return values;
}

// Gives None both for an empty slot and for a channel folded into another panel, so the checks
// need no null test.
PanelKind KindAt(const CCurDataFormView& view, int slot)
{
    CModelPanel* panel = view.Panel(slot);
    return panel ? panel->Kind() : PanelKind::None;
}

// Reads argument 0 of the member's last call, the number; LastText reads argument 1, the text
// shown in its place. QList::value gives 0 or an empty string when the member was never called.
double LastValue(CControlWrapper* control, int dispid)
{
    return control->LastCall(dispid).value(0).toDouble();
}

QString LastText(CControlWrapper* control, int dispid)
{
    return control->LastCall(dispid).value(1).toString();
}

} // namespace

// The page with its controls on a program folder: panels by display kind for
// each kind of station, records reaching panels and curve, the download
// controls and the stations' timers.
class TestRealtimeView : public QObject
{
    Q_OBJECT

private slots:
    void panelsFollowDisplayKinds();
    void recordsUpdatePanelsAndCurve();
    void curveAfterAStartLabelsOnlyItsRecords();
    void portableAndPresenceTexts();
    void evaporationPanel();
    void downloadControls();
    void timersAfterDelete();
    void clientModeSendsNothing();
    void emptyPageSaysHowToAddAStation();
    void layoutFollowsEveryResize_data();
    void layoutFollowsEveryResize();
    void evaporationPanelStaysInView_data();
    void evaporationPanelStaysInView();
    void longNamesGoOntoTwoLines();
};

void TestRealtimeView::panelsFollowDisplayKinds()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    const int weather = fx.AddStation(u"Weather"_s, 2, RealtimeFixture::WeatherCodes());
    const int wind = fx.AddStation(u"Wind"_s, 2, RealtimeFixture::WindCodes());
    const int evaporation = fx.AddStation(u"Pan"_s, 9, RealtimeFixture::EvaporationCodes());
    fx.ShowAt(QSize(900, 700));

    fx.Select(weather);
    CCurDataFormView& view = *fx.view;
    QCOMPARE(view.ChannelCombo()->count(), 16);   // the paired speed is still listed
    QCOMPARE(view.ChannelCombo()->itemText(0), u"Air temperature curve"_s);
    QCOMPARE(KindAt(view, 0), PanelKind::ScaleMeter);   // 101
    QCOMPARE(KindAt(view, 2), PanelKind::ReadOut);      // 127
    QCOMPARE(KindAt(view, 7), PanelKind::None);         // 108 joined the wind meter
    QCOMPARE(KindAt(view, 8), PanelKind::WindMeter);
    // speedChannel is the 1-based channel number: the wind meter in slot 8 reads channel 8, which
    // is slot 7, the slot left empty.
    QCOMPARE(static_cast<CModelWinDir*>(view.Panel(8))->speedChannel, 8);
    // Member 5 received both titles, speed first and then direction.
    QCOMPARE(static_cast<CModelWinDir*>(view.Panel(8))->Control()->LastCall(5),
             (QVariantList{u"Wind speed"_s, u"Wind direction"_s}));
    // Seven scale meters and a wind meter are wider than the page: the bar scrolls them.
    QVERIFY(view.PanelScroll()->isVisible());
    const int readOutX = view.Panel(2)->x();
    const int meterX = view.Panel(0)->x();
    // Scrolling by 40 moves the scale meter 40 px to the left while the read-out in slot 2 stays
    // put, so only the row of meters scrolls.
    view.PanelScroll()->setValue(40);
    QCOMPARE(view.Panel(0)->x(), meterX - 40);
    QCOMPARE(view.Panel(2)->x(), readOutX);
    // Panels never overlap the chart.
    for (int slot = 0; slot < 16; ++slot) {
        if (view.Panel(slot))
            QVERIFY(view.Panel(slot)->geometry().bottom() < view.Chart()->y());
    }
    QVERIFY(!view.EvaporationPanel());

    fx.Select(wind);
    QCOMPARE(KindAt(view, 0), PanelKind::None);
    QCOMPARE(KindAt(view, 1), PanelKind::WindMeter);
    // Slot 2 is empty because its channel is the speed that the wind meter in slot 3 reads
    // (speedChannel 3).
    QCOMPARE(KindAt(view, 2), PanelKind::None);
    QCOMPARE(KindAt(view, 3), PanelKind::WindMeter);
    QCOMPARE(static_cast<CModelWinDir*>(view.Panel(3))->speedChannel, 3);
    QCOMPARE(KindAt(view, 4), PanelKind::ReadOut);
    // With only two wind meters and read-outs, the panels fit and the scroll bar is hidden.
    QVERIFY(!view.PanelScroll()->isVisible());

    fx.Select(evaporation);
    QVERIFY(view.EvaporationPanel());
    QVERIFY(view.EvaporationPanel()->isVisible());
    QVERIFY(view.EvaporationPanel()->geometry().bottom() < view.Chart()->y());
    // While the evaporation panel is up, every channel panel is either absent or hidden.
    for (int slot = 0; slot < 16; ++slot)
        QVERIFY(!view.Panel(slot) || !view.Panel(slot)->isVisible());
    // Leaving the station takes its panel down.
    fx.Select(weather);
    QVERIFY(!view.EvaporationPanel());
}

void TestRealtimeView::recordsUpdatePanelsAndCurve()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    const int weather = fx.AddStation(u"Weather"_s, 2, RealtimeFixture::WeatherCodes());
    const int other = fx.AddStation(u"Other"_s, 2, RealtimeFixture::WindCodes());
    fx.ShowAt(QSize(900, 700));
    fx.Select(weather);
    CCurDataFormView& view = *fx.view;
    QCOMPARE(view.UpdateTimeBox()->text(), u"Update time"_s);   // never delivered
    // Before the first reading no meter shows a value that reads as 0 or calm.
    QCOMPARE(LastText(static_cast<CModelMarkValue*>(view.Panel(0))->Control(), 8), u"\u2500"_s);
    QCOMPARE(LastText(static_cast<CModelWinDir*>(view.Panel(8))->Control(), 8), u"\u2500"_s);
    QCOMPARE(LastText(static_cast<CModelWinDir*>(view.Panel(8))->Control(), 9), u"\u2500"_s);
    QCOMPARE(LastText(static_cast<CModelSimple*>(view.Panel(11))->Control(), 7), u"\u2500"_s);
    // Selecting the station cleared the chart (member 18) at least once; the count is kept so that
    // exactly one more clear can be checked after the modify below.
    const int clears = view.Chart()->CallCount(18);
    QVERIFY(clears > 0);

    // Three records at 08:30:10, 11 and 12 with temperatures 20, 21 and 22; channel 9 (225) is
    // sent as the wind meter's direction and channel 8 (3.5) as its speed.
    for (int i = 0; i < 3; ++i)
        fx.Feed(weather, Values({20.0 + i, 55.0, 1008.5, 0.0, 15.0, 22.0, 30.0, 3.5, 225.0}), 10 + i);
    fx.intake->WaitForWriter();
    QCOMPARE(view.UpdateTimeBox()->text(), u"Update time: 2024-05-17 08:30:12"_s);
    auto* temperature = static_cast<CModelMarkValue*>(view.Panel(0))->Control();
    QCOMPARE(LastValue(temperature, 8), 22.0);
    // When a value is present, the text argument is empty; text appears there only for missing
    // values or before the first reading.
    QCOMPARE(LastText(temperature, 8), QString());
    auto* windMeter = static_cast<CModelWinDir*>(view.Panel(8))->Control();
    QCOMPARE(LastValue(windMeter, 9), 225.0);
    QCOMPARE(LastValue(windMeter, 8), 3.5);
    // A missing value shows the missed text.
    auto* sunshine = static_cast<CModelSimple*>(view.Panel(11))->Control();
    QCOMPARE(LastText(sunshine, 7), u"No data"_s);
    // Each record is one point of the curve (channel 1 chosen).
    QCOMPARE(view.Chart()->LastCall(15), (QVariantList{22.0, 0.0, u"2024-05-17 08:30:12"_s}));
    QCOMPARE(fx.intake->Curve(weather)->count, 3);

    // Records of another station change nothing here.
    fx.Feed(other, Values({1.0}), 30);
    QCOMPARE(view.UpdateTimeBox()->text(), u"Update time: 2024-05-17 08:30:12"_s);

    // Back to the station: its newest values and the whole curve at once.
    fx.Select(other);
    fx.Select(weather);
    QCOMPARE(view.UpdateTimeBox()->text(), u"Update time: 2024-05-17 08:30:12"_s);
    // Reselecting loads the whole buffer in a single member-14 call: values, second values, labels
    // and a count of 200.
    const QVariantList load = view.Chart()->LastCall(14);
    QCOMPARE(load.size(), 4);
    const QList<double> curve = load[0].value<QList<double>>();
    QCOMPARE(curve.size(), 200);
    QCOMPARE(curve.last(), 22.0);
    QCOMPARE(curve[197], 20.0);
    // The three records fill indices 197 to 199 (20, 21, 22), and the missing marker fills every
    // index before them, including 196.
    QCOMPARE(curve[196], 32767.0);
    QCOMPARE(load[2].toStringList().last(), u"2024-05-17 08:30:12"_s);
    QCOMPARE(load[3].toUInt(), 200u);

    // Another channel: its element's title, unit, decimals and the station's range.
    view.ChannelCombo()->setCurrentIndex(2);
    QCOMPARE(view.Chart()->LastCall(2), QVariantList{u"Air pressure"_s});
    QCOMPARE(view.Chart()->LastCall(3), QVariantList{u"hPa"_s});
    QCOMPARE(view.Chart()->LastCall(10), QVariantList{500.0});
    QCOMPARE(view.LowerEdit()->text(), u"500"_s);
    QCOMPARE(view.UpperEdit()->text(), u"1100"_s);
    QCOMPARE(view.Chart()->LastCall(14)[0].value<QList<double>>().last(), 1008.5);

    // Modifying the current station clears the chart until the next record.
    const int loads = view.Chart()->CallCount(14);
    // STATION_MODIFY on the current station clears the chart once more, loads no curve (the
    // member-14 count is unchanged) and marks the station's curve buffer invalid.
    view.OnStationChanged(fx.f.frame->Status().CurStation(), STATION_MODIFY);
    QCOMPARE(view.Chart()->CallCount(18), clears + 1);
    QCOMPARE(view.Chart()->CallCount(14), loads);
    QVERIFY(!fx.intake->Curve(weather)->valid);
}

void TestRealtimeView::curveAfterAStartLabelsOnlyItsRecords()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    const int weather = fx.AddStation(u"Weather"_s, 2, RealtimeFixture::WeatherCodes());
    fx.ShowAt(QSize(900, 700));
    fx.Select(weather);
    fx.Feed(weather, Values({20.0, 55.0}), 10);
    fx.Feed(weather, Values({21.0, 56.0}), 15);
    fx.intake->WaitForWriter();
    // Another channel loads the whole curve: the points before the first
    // record have no time of their own, so they get no label.
    fx.view->ChannelCombo()->setCurrentIndex(1);
    // After two records at 08:30:10 and 08:30:15 and a switch to combo index 1, 200 points are
    // loaded; only the last two are labelled. The second value list has the marker at 197 and 55,
    // the first record's channel-2 value, at 198.
    const QVariantList load = fx.view->Chart()->LastCall(14);
    QCOMPARE(load.size(), 4);
    const QStringList labels = load[2].toStringList();
    QCOMPARE(labels.size(), 200);
    QStringList labelled;
    for (const QString& label : labels) {
        if (!label.isEmpty())
            labelled << label;
    }
    QCOMPARE(labelled, (QStringList{u"2024-05-17 08:30:10"_s, u"2024-05-17 08:30:15"_s}));
    QCOMPARE(labels.last(), u"2024-05-17 08:30:15"_s);
    QCOMPARE(load[1].value<QList<double>>().at(197), 32767.0);
    QCOMPARE(load[1].value<QList<double>>().at(198), 55.0);
}

void TestRealtimeView::portableAndPresenceTexts()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    const int portable = fx.AddStation(u"Portable"_s, 4, RealtimeFixture::PortableCodes());
    fx.ShowAt(QSize(900, 700));
    fx.Select(portable);
    CCurDataFormView& view = *fx.view;
    auto* presence = static_cast<CModelSimple*>(view.Panel(9));
    QCOMPARE(presence->shownText, u"\u2500"_s);   // no reading yet: neither "Yes" nor "No"
    // Channel 8 carries the latitude, channel 9 the longitude.
    fx.Feed(portable, Values({20.0, 50.0, 1000.0, 2.0, 90.0, 0.0, 12.5, -30.5, 113.2641, 1.0}), 0);
    // -30.5 shows as S30°30'0.00": a negative latitude takes S, and half a degree is 30 minutes.
    // 113.2641 shows as E113°15'50.76": 0.2641° is 15.846 minutes, and 0.846 × 60 = 50.76 seconds.
    QCOMPARE(static_cast<CModelSimple*>(view.Panel(7))->shownText, u"S30°30'0.00\""_s);
    QCOMPARE(static_cast<CModelSimple*>(view.Panel(8))->shownText, u"E113°15'50.76\""_s);
    // Channel 10 at 1.0 shows Yes and sends 1.0 to the control; at 0.5 it shows No, and the
    // latitude, now the marker, shows the missed text.
    QCOMPARE(presence->shownText, u"Yes"_s);
    QCOMPARE(LastValue(presence->Control(), 7), 1.0);
    fx.Feed(portable, Values({20.0, 50.0, 1000.0, 2.0, 90.0, 0.0, 12.5, 32767.0, 113.2641, 0.5}), 1);
    QCOMPARE(static_cast<CModelSimple*>(view.Panel(7))->shownText, u"No data"_s);
    QCOMPARE(presence->shownText, u"No"_s);
}

void TestRealtimeView::evaporationPanel()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    const int pan = fx.AddStation(u"Pan"_s, 9, RealtimeFixture::EvaporationCodes());
    const int other = fx.AddStation(u"Other"_s, 2, RealtimeFixture::WindCodes());
    fx.ShowAt(QSize(900, 700));
    fx.Select(pan);
    CZDZFZDlg* panel = fx.view->EvaporationPanel();
    QVERIFY(panel);
    QCOMPARE(panel->ActuatorText(0), u"Idle"_s);

    QList<double> values;
    for (int i = 0; i < 16; ++i)
        values.append(100.0 + i);
    // Besides the values, Feed passes actuator states 3, 7 and 2 as extras and relay flags 1, 0
    // and 1.
    fx.Feed(pan, values, 5, {3, 7, 2}, {1, 0, 1});
    // Channels 1 and 2 (100 and 101) go to the two level gauges and channels 3 to 16 go to
    // read-outs 0 to 13, so read-out i shows 102 + i.
    QCOMPARE(LastValue(panel->Level(0), 8), 100.0);
    QCOMPARE(LastValue(panel->Level(1), 8), 101.0);
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(LastValue(panel->ReadOut(i), 7), 102.0 + i);
        // Channels 9 to 16 reach only hidden read-outs.
        QCOMPARE(panel->ReadOut(i)->isVisible(), i < 6);
    }
    // Read-out 14 is never called: after the two levels, sixteen channels fill only fourteen
    // read-outs.
    QCOMPARE(panel->ReadOut(14)->LastCall(7), QVariantList());
    // A relay flag of 1 gives lamp 389 and a flag of 0 gives 388; the actuator states map to lamps
    // and texts as checked below.
    QCOMPARE(panel->RelayLamp(0), 389);
    QCOMPARE(panel->RelayLamp(1), 388);
    QCOMPARE(panel->RelayLamp(2), 389);
    QCOMPARE(panel->ActuatorLamp(0), 390);
    QCOMPARE(panel->ActuatorText(0), u"Opening"_s);
    QCOMPARE(panel->ActuatorLamp(1), 389);   // state 7 changes nothing
    QCOMPARE(panel->ActuatorText(1), u"Idle"_s);
    QCOMPARE(panel->ActuatorLamp(2), 388);
    QCOMPARE(panel->ActuatorText(2), u"Closed"_s);

    // Back to the station: the newest buffered values, the lamps as created.
    fx.Select(other);
    fx.Select(pan);
    panel = fx.view->EvaporationPanel();
    // The panel is fetched again because reselecting builds a new one. It is filled from the
    // buffered record, while the relay and actuator lamps go back to their initial state, not the
    // fed one.
    QCOMPARE(LastValue(panel->Level(0), 8), 100.0);
    QCOMPARE(LastValue(panel->ReadOut(13), 7), 115.0);
    QCOMPARE(panel->RelayLamp(1), 389);
    QCOMPARE(panel->ActuatorText(2), u"Idle"_s);
    // UpdatePanel returns false for a station other than the panel's (other against pan) and for a
    // null panel.
    QVERIFY(!CZDZFZDlg::UpdatePanel(values.constData(), panel, other, pan, nullptr, nullptr));
    QVERIFY(!CZDZFZDlg::UpdatePanel(values.constData(), nullptr, pan, pan, nullptr, nullptr));
}

void TestRealtimeView::downloadControls()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    const int weather = fx.AddStation(u"Weather"_s, 2, RealtimeFixture::WeatherCodes());
    fx.ShowAt(QSize(900, 700));
    fx.Select(weather);
    CCurDataFormView& view = *fx.view;
    // A new station starts with a cycle of 0 min 10 s, timed download off and the manual button
    // enabled.
    QCOMPARE(view.MinutesEdit()->text(), u"0"_s);
    QCOMPARE(view.SecondsEdit()->text(), u"10"_s);
    QVERIFY(!view.TimedBox()->isChecked());
    QVERIFY(view.DownloadButton()->isEnabled());

    QTest::mouseClick(view.DownloadButton(), Qt::LeftButton);
    // One click sends one request for the current station, which the fixture records.
    QCOMPARE(fx.requests, QList<int>{weather});

    // Timed download on: the timer runs with the cycle, the manual controls are off.
    QTest::mouseClick(view.TimedBox(), Qt::LeftButton);
    // Checking the box starts the station's timer at the cycle in milliseconds (10 s gives 10000)
    // and stores the timed flag in the station's record.
    QCOMPARE(view.TimerInterval(weather), 10000);
    QVERIFY(!view.DownloadButton()->isEnabled());
    QVERIFY(!view.MinutesEdit()->isEnabled());
    CStationRecord stored;
    QVERIFY(fx.f.frame->GetDeviceByIndex(weather, stored));
    QCOMPARE(stored.GetCurTimedDownload(), 1);
    // Firing the timer by hand sends the second request.
    view.OnTimer(weather);
    QCOMPARE(fx.requests.size(), 2);

    // A new cycle is stored and takes effect at once; a wrong one is refused.
    view.MinutesEdit()->setText(u"2"_s);
    view.SecondsEdit()->setText(u"5"_s);
    view.OnCycleEditKillFocus();
    QVERIFY(fx.f.frame->GetDeviceByIndex(weather, stored));
    // 2 min 5 s is stored as 125 s and re-arms the timer at 125000 ms straight away.
    QCOMPARE(stored.GetCurDownloadCycle(), 125);
    QCOMPARE(view.TimerInterval(weather), 125000);
    view.MinutesEdit()->setText(u"0"_s);
    view.SecondsEdit()->setText(u"0"_s);
    view.OnCycleEditKillFocus();
    // A cycle of 0 min 0 s is refused with a message box and the stored cycle stays at 125; an
    // empty seconds field gets a different message.
    QCOMPARE(fx.f.boxes.last().text, u"Please set the correct time"_s);
    QVERIFY(fx.f.frame->GetDeviceByIndex(weather, stored));
    QCOMPARE(stored.GetCurDownloadCycle(), 125);
    view.SecondsEdit()->clear();
    view.OnCycleEditKillFocus();
    QCOMPARE(fx.f.boxes.last().text, u"Please set the download timing"_s);

    QTest::mouseClick(view.TimedBox(), Qt::LeftButton);
    // Unchecking stops the timer, which TimerInterval reports as -1, and enables the button again.
    QCOMPARE(view.TimerInterval(weather), -1);
    QVERIFY(view.DownloadButton()->isEnabled());

    // Bounds: equal ones are refused; others reach the chart and the station's range.
    view.LowerEdit()->setText(u"5"_s);
    view.UpperEdit()->setText(u"5"_s);
    // Equal bounds of 5 and 5 are refused with a message box.
    view.OnResetLimits();
    QCOMPARE(fx.f.boxes.last().text,
             u"The lower limit must not be greater than the upper limit. Please reset it!"_s);
    view.LowerEdit()->setText(u"-10"_s);
    view.UpperEdit()->setText(u"40"_s);
    view.OnResetLimits();
    QCOMPARE(view.Chart()->LastCall(10), QVariantList{-10.0});
    QCOMPARE(view.Chart()->LastCall(11), QVariantList{40.0});
    // Accepted bounds go to the chart as members 10 and 11, and the upper bound goes into
    // rangeMax[0] of the current station, the range of channel 1.
    QCOMPARE(fx.f.frame->Status().CurStation().rangeMax[0], 40.0);
}

void TestRealtimeView::timersAfterDelete()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(fx.AddStation(u"S%1"_s.arg(i), 2, RealtimeFixture::WindCodes()), i);
    // Stations 1 and 2 download every 30 and 40 s; station 3 not at all.
    for (int i = 1; i <= 2; ++i) {
        CStationRecord record;
        QVERIFY(fx.f.frame->GetDeviceByIndex(i, record));
        record.SetCurTimedDownload(1);
        // 20 + 10·i gives cycles of 30 s for station 1 and 40 s for station 2.
        record.SetCurDownloadCycle(20 + 10 * i);
        QVERIFY(fx.f.frame->UpdateStation(i, record, false));
    }
    // Without the station tree nothing is armed.
    fx.view->ArmRealtimeTimers();
    // ArmRealtimeTimers arms nothing until SetStationTree has been called.
    QVERIFY(fx.view->RunningTimers().isEmpty());
    CDevTreeView tree(fx.f.frame->Registry(), fx.f.frame->Status(), TreeColors::DefaultPath(fx.f.app.folder()));
    fx.view->SetStationTree(&tree);
    fx.view->ArmRealtimeTimers();
    QCOMPARE(fx.view->RunningTimers(), (QList<int>{1, 2}));
    // Station 2's 40 s cycle runs as 40000 ms.
    QCOMPARE(fx.view->TimerInterval(2), 40000);

    // Station 2 goes; the new station 2 (formerly 3) does not download.
    CStationRecord deleted;
    QVERIFY(fx.f.frame->GetDeviceByIndex(2, deleted));
    QVERIFY(fx.f.frame->StationRemoved(2));
    // The registry removes and renumbers the stations first, and then the page is told with the
    // deleted record; afterwards station 1 keeps 30 s and the new station 2, which had no timed
    // download, gets no timer.
    fx.view->OnStationChanged(deleted, STATION_DELETE);
    QCOMPARE(fx.view->RunningTimers(), QList<int>{1});
    QCOMPARE(fx.view->TimerInterval(1), 30000);
}

void TestRealtimeView::emptyPageSaysHowToAddAStation()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    fx.ShowAt(QSize(900, 600));
    fx.view->OnInitialUpdate();
    QVERIFY(fx.view->EmptyHint()->isVisible());
    // The hint names the menu path for creating a device and sits below the update-time box; the
    // channel combo stays hidden while no station exists.
    QVERIFY(fx.view->EmptyHint()->text().contains(u"Management → Create device"_s));
    QVERIFY(!fx.view->ChannelCombo()->isVisible());
    QVERIFY(fx.view->EmptyHint()->geometry().top() > fx.view->UpdateTimeBox()->geometry().bottom());
    // The first station added takes the hint away.
    const int first = fx.AddStation(u"First"_s, 2, RealtimeFixture::WindCodes());
    // STATION_ADD tells the page that a station exists; selecting it then hides the hint and shows
    // the combo.
    fx.view->OnStationChanged(fx.f.frame->Status().CurStation(), STATION_ADD);
    fx.Select(first);
    QVERIFY(!fx.view->EmptyHint()->isVisible());
    QVERIFY(fx.view->ChannelCombo()->isVisible());
}

void TestRealtimeView::layoutFollowsEveryResize_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestRealtimeView::layoutFollowsEveryResize()
{
    QFETCH(int, language);
    RealtimeFixture fx(1, language);
    QVERIFY(fx.isValid());
    const int pan = fx.AddStation(u"Pan"_s, 9, RealtimeFixture::EvaporationCodes());
    fx.ShowAt(QSize(1100, 600));
    fx.Select(pan);
    const int extent = fx.view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // At 1100 px the download button ends 20 px plus one scroll-bar width from the right edge;
    // with a 16 px bar, for example, its right() + 1 is 1100 - 16 - 20 = 1064.
    QCOMPARE(fx.view->DownloadButton()->geometry().right() + 1, 1100 - extent - 20);
    // A window maximised later (asynchronously under X11) or a moved splitter
    // only resizes the page: it must lay itself out again, as often as it is resized.
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 640), QSize(700, 500)}) {
        fx.view->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(fx.view->size(), size);
        const QRect button = fx.view->DownloadButton()->geometry();
        // The right-aligned button is checked only at 1024 px and wider; at 700 px the row only
        // has to avoid overlapping.
        if (size.width() >= 1024)
            QCOMPARE(button.right() + 1, size.width() - extent - 20);
        // Nothing in the row of controls overlaps the update time, however narrow.
        const QRect time = fx.view->UpdateTimeBox()->geometry();
        // (beside them, or on a row of its own below them).
        const QRect cycle = fx.view->CycleLabel()->geometry();
        QVERIFY2(time.right() < cycle.x() || time.top() > cycle.bottom(), qPrintable(u"%1 wide"_s.arg(size.width())));
        // At every size the cycle label stays left of the minutes edit and the timed box stays
        // left of the button.
        QVERIFY(fx.view->CycleLabel()->geometry().right() < fx.view->MinutesEdit()->x());
        QVERIFY(fx.view->TimedBox()->geometry().right() < button.left());
    }
}

void TestRealtimeView::evaporationPanelStaysInView_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideways");   // the page may scroll sideways
    // For each language, sideways is true only at 500 px, the one width where a horizontal scroll
    // bar is allowed.
    for (const int language : {0, 1}) {
        const char* name = language == 0 ? "Chinese" : "English";
        // The page beside the tree on a maximised 1920, 1280 and 1024 screen, and narrower.
        QTest::addRow("%s 1420", name) << language << 1420 << false;
        QTest::addRow("%s 950", name) << language << 950 << false;
        QTest::addRow("%s 760", name) << language << 760 << false;
        QTest::addRow("%s 500", name) << language << 500 << true;
    }
}

void TestRealtimeView::evaporationPanelStaysInView()
{
    QFETCH(int, language);
    QFETCH(int, width);
    QFETCH(bool, sideways);
    RealtimeFixture fx(1, language);
    QVERIFY(fx.isValid());
    const int pan = fx.AddStation(u"Pan"_s, 9, RealtimeFixture::EvaporationCodes());
    fx.ShowAt(QSize(1100, 600));
    fx.Select(pan);
    fx.view->resize(width, 600);
    QCoreApplication::processEvents();
    const CZDZFZDlg* panel = fx.view->EvaporationPanel();
    QVERIFY(panel);
    // widget() is the scroll area's inner page, so each label is mapped into it and checked
    // against its full rect, which includes the parts reached by scrolling.
    const QWidget* page = fx.view->widget();
    // Every lamp and state text is on the page: seen, or reached by scrolling.
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    // At least twelve labels must exist, so a panel built without its lamps and state texts cannot
    // pass the loop below with nothing to check.
    QVERIFY(labels.size() >= 12);
    for (const QLabel* label : labels) {
        const QRect onPage(label->mapTo(page, QPoint(0, 0)), label->size());
        QVERIFY2(page->rect().contains(onPage), qPrintable(label->text() + u" at "_s + QString::number(onPage.right())));
    }
    QVERIFY(panel->geometry().bottom() < fx.view->Chart()->y());
    // So is every control of the page: none is cut by its edge.
    for (const QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisible())
            QVERIFY2(page->rect().contains(control->geometry()),
                     qPrintable(QString::fromLatin1(control->metaObject()->className()) + u" at "_s
                                 + QString::number(control->x())));
    }
    const QScrollBar* bar = fx.view->horizontalScrollBar();
    // The horizontal bar has a range exactly when the page is wider than the viewport, and for
    // widths of 760 px and up it must have none.
    QCOMPARE(bar->maximum() > 0, page->width() > fx.view->viewport()->width());
    if (!sideways)
        QCOMPARE(bar->maximum(), 0);
}

void TestRealtimeView::clientModeSendsNothing()
{
    // In work mode 3 the download controls are hidden and a timer tick sends no request, yet
    // records fed in still update the time box.
    RealtimeFixture fx(3);
    QVERIFY(fx.isValid());
    const int weather = fx.AddStation(u"Weather"_s, 2, RealtimeFixture::WeatherCodes());
    fx.ShowAt(QSize(900, 700));
    fx.Select(weather);
    CCurDataFormView& view = *fx.view;
    QVERIFY(!view.DownloadButton()->isVisible());
    QVERIFY(!view.TimedBox()->isVisible());
    QVERIFY(!view.MinutesEdit()->isVisible());
    view.OnTimer(weather);
    QVERIFY(fx.requests.isEmpty());
    // Records from the host still reach the page.
    fx.Feed(weather, Values({18.5}), 7);
    QCOMPARE(view.UpdateTimeBox()->text(), u"Update time: 2024-05-17 08:30:07"_s);
}

void TestRealtimeView::longNamesGoOntoTwoLines()
{
    RealtimeFixture fx;   // English: the element names that are longest
    QVERIFY(fx.isValid());
    const int wind = fx.AddStation(u"Wind"_s, 2, RealtimeFixture::WindCodes());
    const int portable = fx.AddStation(u"Portable"_s, 4, RealtimeFixture::PortableCodes());
    fx.ShowAt(QSize(1024, 600));
    // The smallest font the panels may use, 10 px in the same families, is the yardstick: every
    // line must fit the panel width less 6 px.
    QFont smallest;
    smallest.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
    smallest.setPixelSize(10);
    const QFontMetrics metrics(smallest);
    int wrapped = 0;
    for (const int station : {wind, portable}) {
        fx.Select(station);
        CCurDataFormView& view = *fx.view;
        QList<QRect> places;
        for (int slot = 0; slot < 16; ++slot) {
            auto* panel = qobject_cast<CModelSimple*>(view.Panel(slot));
            if (!panel)
                continue;
            const QString shown = panel->Control()->LastCall(4).value(0).toString();
            // The whole name, on as many lines as it takes, never cut.
            QCOMPARE(QString(shown).replace(u'\n', u' '), panel->title);
            // Joining the lines with spaces gives the title back exactly, so wrapping breaks only
            // at spaces and drops no characters.
            for (const QString& line : shown.split(u'\n'))
                QVERIFY2(metrics.horizontalAdvance(line) <= panel->width() - 6, qPrintable(line));
            // A wrapped panel grows taller than kSize and its control fills the whole panel, so
            // the value area is not squeezed by the extra line.
            if (shown.contains(u'\n')) {
                ++wrapped;
                // The value keeps the room it has under a one-line name.
                QVERIFY(panel->height() > CModelSimple::kSize.height());
                QCOMPARE(panel->Control()->geometry(), panel->rect());
            }
            // Each panel's geometry is added to places, and no later panel may intersect an
            // earlier one.
            for (const QRect& other : places)
                QVERIFY2(!other.intersects(panel->geometry()), qPrintable(panel->title));
            places << panel->geometry();
            // The panel's bottom-left corner, mapped into the view, must lie above the top of the
            // chart.
            QVERIFY(panel->mapTo(&view, panel->rect().bottomLeft()).y() < view.Chart()->mapTo(&view, QPoint()).y());
        }
    }
    QVERIFY(wrapped >= 2);   // "10-minute mean wind speed", "Precipitation presence"
    // A short name that already fits kSize's width comes back from FitPanelTitle unchanged, with
    // no line break.
    QCOMPARE(FitPanelTitle(u"Air pressure"_s, CModelSimple::kSize.width()), u"Air pressure"_s);
}

CORVANE_TEST(TestRealtimeView)
#include "tst_realtimeview.moc"
