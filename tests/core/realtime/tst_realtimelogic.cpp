/*
 * Runs the real-time page's plain functions against fixed inputs and checks their exact outputs.
 * PanelPlan pairs wind read-outs with meters in place and computes pixel rectangles from panel
 * sizes and a page width. RealtimeTexts maps values to coordinate strings, text ids and lamp ids.
 * DownloadSchedule validates a cycle, turns seconds into timer periods and lists the timer actions
 * needed after a delete. ChartCalls issues dispatch calls to RecordingChart, which logs each call
 * as text and can fail one dispid, so the tests compare whole call sequences.
 */
#include "TestRegistry.h"

#include "core/realtime/ChartCalls.h"
#include "core/realtime/DownloadSchedule.h"
#include "core/realtime/PanelPlan.h"
#include "core/realtime/RealtimeIds.h"
#include "core/realtime/RealtimeTexts.h"

#include <QTest>

using namespace Qt::StringLiterals;
using PanelPlan::PanelKind;

// Declared so the Result enum can be a data-table column read back with QFETCH.
Q_DECLARE_METATYPE(DownloadSchedule::CycleCheck::Result)

namespace {

// Builds a slot with -1 as its last member; a meter that PairWindPanels leaves unpaired is
// expected to read -1 in speedChannel.
PanelPlan::PanelSlot Slot(PanelKind kind, int code, int channel)
{
    return {kind, code, channel, -1};
}

// Every call as "dispid:kind:args".
class RecordingChart : public DispatchTarget
{
public:
    // Lists are logged only by their length, so a 200-point curve fits in one readable entry. The
    // call whose dispid equals failOn returns DISP_E_MEMBERNOTFOUND and every other call returns
    // S_OK; the result pointer is never written.
    HRESULT Call(int dispid, int kind, const QVariantList& args, QVariant* /*result*/) override
    {
        QStringList parts;
        for (const QVariant& a : args) {
            if (a.metaType() == QMetaType::fromType<QList<double>>())
                parts << u"[%1 values]"_s.arg(a.value<QList<double>>().size());
            else if (a.metaType().id() == QMetaType::QStringList)
                parts << u"[%1 labels]"_s.arg(a.toStringList().size());
            else
                parts << a.toString();
        }
        // DISPATCH_METHOD calls are tagged m and all other kinds p, so a property put of 1 on
        // dispid 9 logs as "9:p:1".
        calls << u"%1:%2:%3"_s.arg(dispid).arg(kind == DISPATCH_METHOD ? u"m"_s : u"p"_s, parts.join(u','));
        return dispid == failOn ? ComResult::DISP_E_MEMBERNOTFOUND : ComResult::S_OK;
    }
    QStringList calls;
    // 0 by default. No call checked here uses dispid 0, so nothing fails until a test sets this.
    int failOn = 0;
};

} // namespace

// The real-time page's rules without a window: panel pairing and placing, the
// texts of the panels, the timed download's cycle and timers, the chart calls.
class TestRealtimeLogic : public QObject
{
    Q_OBJECT

private slots:
    void windPairing();
    void layoutGrid();
    void layoutScrollBar();
    void dmsTexts_data();
    void dmsTexts();
    void presenceAndActuatorTexts();
    void cycleCheck_data();
    void cycleCheck();
    void timerPeriodsAndRearm();
    void chartCalls();
};

void TestRealtimeLogic::windPairing()
{
    // A speed read-out (108) joins the first direction meter (109) only;
    // a gust speed (143) its gust direction (144); a speed without a free
    // meter stays.
    PanelPlan::Slots cells;
    cells[0] = Slot(PanelKind::WindMeter, 109, 1);
    cells[1] = Slot(PanelKind::WindMeter, 109, 2);
    cells[2] = Slot(PanelKind::ReadOut, 101, 3);
    cells[3] = Slot(PanelKind::ReadOut, 108, 4);
    cells[4] = Slot(PanelKind::ReadOut, 143, 5);
    cells[5] = Slot(PanelKind::WindMeter, 144, 6);
    cells[6] = Slot(PanelKind::ReadOut, 143, 7);
    // Trace: read-out 108 on channel 4 takes the first 109 meter, slot 0, which gets speedChannel
    // 4 while slot 1 keeps -1. Gust 143 on channel 5 takes the 144 meter in slot 5, and the second
    // gust in slot 6 finds that meter taken. Paired read-outs become None, the plain 101 read-out
    // takes no part, and the pairs come back in slot order.
    const QList<PanelPlan::WindPair> pairs = PanelPlan::PairWindPanels(cells);
    QCOMPARE(pairs.size(), 2);
    QCOMPARE(pairs[0].readOutSlot, 3);
    QCOMPARE(pairs[0].meterSlot, 0);
    QCOMPARE(pairs[1].readOutSlot, 4);
    QCOMPARE(pairs[1].meterSlot, 5);
    QCOMPARE(cells[0].speedChannel, 4);
    QCOMPARE(cells[1].speedChannel, -1);
    QCOMPARE(cells[5].speedChannel, 5);
    QVERIFY(cells[3].kind == PanelKind::None);
    QVERIFY(cells[4].kind == PanelKind::None);
    QVERIFY(cells[6].kind == PanelKind::ReadOut);   // second gust speed: its meter is taken
    QVERIFY(cells[2].kind == PanelKind::ReadOut);
}

void TestRealtimeLogic::layoutGrid()
{
    // Nine read-outs and one scale meter: the meter at the top, the read-outs
    // in a row of 8 and a row of 1 below it; the chart below all.
    PanelPlan::Slots cells;
    std::array<QSize, 16> sizes{};
    for (int i = 0; i < 9; ++i) {
        cells[static_cast<size_t>(i)] = Slot(PanelKind::ReadOut, 101, i + 1);
        sizes[static_cast<size_t>(i)] = QSize(100, 40);
    }
    cells[9] = Slot(PanelKind::ScaleMeter, 101, 10);
    sizes[9] = QSize(100, 200);
    // 20 is the left edge of every row, and large panels start at 36 + 15 = 51. A read-out in
    // column k starts at 20 + 102k (100 wide plus a 2 gap) and must end within 20 + 820 = 840.
    // Eight therefore fit: the eighth ends at 834, while a ninth would end at 936.
    const PanelPlan::Layout layout = PanelPlan::LayoutPanels(cells, sizes, 20, 36, 820, 16, 16);
    QCOMPARE(layout.panels[9], QRect(20, 51, 100, 200));
    // Read-outs: shifted down by the large row (200) + 30.
    QCOMPARE(layout.panels[0], QRect(20, 51 + 230, 100, 40));
    QCOMPARE(layout.panels[7].topLeft(), QPoint(20 + 7 * 102, 281));
    // Rows are 40 high with a 5 gap, so the second row starts 45 lower and the grid is 40 + 5 + 40
    // = 85 high.
    QCOMPARE(layout.panels[8].topLeft(), QPoint(20, 281 + 40 + 5));
    QCOMPARE(layout.gridHeight, 85);
    QCOMPARE(layout.largeRowHeight, 200);
    QVERIFY(!layout.scrollVisible);
    // 376 lies 10 below the grid's bottom at 281 + 85.
    QCOMPARE(layout.chartTop, 36 + 55 + 85 + 200);
    for (int i = 10; i < 16; ++i)
        QVERIFY(layout.panels[static_cast<size_t>(i)].isNull());

    // A page too narrow for eight: the rows end at its width, nothing is hidden.
    const PanelPlan::Layout narrow = PanelPlan::LayoutPanels(cells, sizes, 20, 36, 500, 16, 16);
    // With width 500 the limit is 520. A fourth read-out ends at 426 and a fifth would end at 528,
    // so the nine read-outs fill rows of 4, 4 and 1.
    QCOMPARE(narrow.panels[3].topLeft(), QPoint(20 + 3 * 102, 281));   // ends at 426 + 100 ≤ 520
    QCOMPARE(narrow.panels[4].topLeft(), QPoint(20, 281 + 45));
    QCOMPARE(narrow.panels[8].topLeft(), QPoint(20, 281 + 2 * 45));
    QCOMPARE(narrow.gridHeight, 3 * 40 + 2 * 5);
    QCOMPARE(narrow.chartTop, 36 + 55 + 130 + 200);
    for (const QRect& panel : narrow.panels)
        QVERIFY(panel.isNull() || panel.right() < 20 + 500);
    // Read-outs wider than the page still get a row each.
    const PanelPlan::Layout tiny = PanelPlan::LayoutPanels(cells, sizes, 20, 36, 50, 16, 16);
    // At width 50 not even one read-out fits before the limit at 70, yet each still gets a row, so
    // panel 1 opens the second row.
    QCOMPARE(tiny.panels[1].topLeft(), QPoint(20, 281 + 45));

    // Read-outs alone start right below the box (no large row).
    PanelPlan::Slots one;
    one[0] = Slot(PanelKind::ReadOut, 101, 1);
    const PanelPlan::Layout alone = PanelPlan::LayoutPanels(one, sizes, 20, 36, 700, 16, 16);
    // Without a large panel the read-outs keep the 30 gap but lose the large row's height: 51 + 30
    // = 81. chartTop, 131, is again 10 below their bottom at 121.
    QCOMPARE(alone.panels[0].topLeft(), QPoint(20, 51 + 30));
    QCOMPARE(alone.chartTop, 36 + 55 + 40);
}

void TestRealtimeLogic::layoutScrollBar()
{
    // Large panels narrower than the bar hide it; reaching its width shows it
    // under the row with the overhang (plus two arrows) as its range.
    PanelPlan::Slots cells;
    std::array<QSize, 16> sizes{};
    for (int i = 0; i < 3; ++i) {
        cells[static_cast<size_t>(i)] = Slot(PanelKind::WindMeter, 109, i + 1);
        sizes[static_cast<size_t>(i)] = QSize(200, 250);
    }
    // Right end: 20 + 3 × 202 = 626.
    QVERIFY(!PanelPlan::LayoutPanels(cells, sizes, 20, 36, 627, 16, 16).scrollVisible);
    // The bar shows once the width argument is no more than the row's right end, 626: 627 hides it
    // and 626 shows it.
    const PanelPlan::Layout wide = PanelPlan::LayoutPanels(cells, sizes, 20, 36, 626, 16, 16);
    QVERIFY(wide.scrollVisible);
    // scrollMax is 2 × 16 plus how far the right end 626 overhangs the width, so width 500 gives
    // 32 + 126 = 158.
    QCOMPARE(wide.scrollMax, 2 * 16 + 626 - 626);
    // The bar sits 5 below the 250-high row, starts at the left edge, spans the width argument and
    // is 16 high.
    QCOMPARE(wide.scrollBar, QRect(20, 51 + 250 + 5, 626, 16));
    const PanelPlan::Layout narrow = PanelPlan::LayoutPanels(cells, sizes, 20, 36, 500, 16, 16);
    QCOMPARE(narrow.scrollMax, 32 + 126);
}

void TestRealtimeLogic::dmsTexts_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Channel 8 carries the latitude, channel 9 the longitude.
    QTest::newRow("south") << 8 << -30.5 << u"S30°30'0.00\""_s;
    // Negative latitudes print S and negative longitudes W, and seconds keep two decimals. For
    // 22.543, 0.543 × 60 = 32.58 gives 32 minutes, and 0.58 × 60 = 34.80 gives the seconds.
    QTest::newRow("north") << 8 << 22.543 << u"N22°32'34.80\""_s;
    QTest::newRow("east") << 9 << 113.2641 << u"E113°15'50.76\""_s;
    QTest::newRow("west") << 9 << -0.0001 << u"W0°0'0.36\""_s;
    QTest::newRow("zero is west") << 9 << 0.0 << u"W0°0'0.00\""_s;
    // 59.9964 s of minute 59 must carry into the next degree, not print 60.00.
    QTest::newRow("whole degree") << 8 << 30.999999 << u"N31°0'0.00\""_s;
    QTest::newRow("whole minute") << 9 << 100.0 + 12.0 / 60 - 0.0000001 << u"E100°12'0.00\""_s;
    // Here the seconds come to 59.994, which rounds down to 59.99, so no carry happens.
    QTest::newRow("near minute") << 9 << 100.0 + 12.0 / 60 - 0.006 / 3600 << u"E100°11'59.99\""_s;
}

void TestRealtimeLogic::dmsTexts()
{
    QFETCH(int, channel);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(RealtimeTexts::DegreesMinutesSeconds(channel, value), text);
}

void TestRealtimeLogic::presenceAndActuatorTexts()
{
    QCOMPARE(RealtimeTexts::PresenceTextId(1.0), RealtimeIds::kStrHave);
    // A value within a small tolerance of 1 counts as present: 1.0000005 does and 1.00001 does
    // not. Every other value, 32767 included, gives kStrNothing.
    QCOMPARE(RealtimeTexts::PresenceTextId(1.0000005), RealtimeIds::kStrHave);
    for (const double v : {0.0, 2.0, 1.00001, 32767.0})
        QCOMPARE(RealtimeTexts::PresenceTextId(v), RealtimeIds::kStrNothing);

    const struct { int state; int lamp; unsigned text; } table[] = {
        {0, RealtimeIds::kLampGreen, RealtimeIds::kStrStateFree},
        {1, RealtimeIds::kLampGreen, RealtimeIds::kStrStateOpen},
        {2, RealtimeIds::kLampGrey, RealtimeIds::kStrStateClosed},
        {3, RealtimeIds::kLampRed, RealtimeIds::kStrStateOpening},
        {4, RealtimeIds::kLampRed, RealtimeIds::kStrStateClosing}};
    for (const auto& row : table) {
        const auto look = RealtimeTexts::ActuatorState(row.state);
        QVERIFY(look);
        QCOMPARE(look->lamp, row.lamp);
        QCOMPARE(look->text, row.text);
    }
    // States outside 0 to 4 yield an empty result rather than a lamp and text.
    QVERIFY(!RealtimeTexts::ActuatorState(5));
    QVERIFY(!RealtimeTexts::ActuatorState(7));
    QVERIFY(!RealtimeTexts::ActuatorState(-1));
    // Any nonzero relay state, 255 included, gives lamp 389; only 0 gives 388.
    QCOMPARE(RealtimeTexts::RelayLamp(1), 389);
    QCOMPARE(RealtimeTexts::RelayLamp(255), 389);
    QCOMPARE(RealtimeTexts::RelayLamp(0), 388);
}

void TestRealtimeLogic::cycleCheck_data()
{
    using R = DownloadSchedule::CycleCheck::Result;
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<R>("result");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<unsigned>("message");
    // The current cycle is 90 s in every row. A blank field counts as empty, just like an empty
    // one. A total of zero or less, text that is not a number, or a total whose millisecond period
    // exceeds the int range is Invalid. Only Empty and Invalid carry a message.
    QTest::newRow("empty minutes") << u""_s << u"5"_s << R::Empty << 0 << RealtimeIds::kStrSetCycle;
    QTest::newRow("empty seconds") << u"1"_s << u" "_s << R::Empty << 0 << RealtimeIds::kStrSetCycle;
    QTest::newRow("zero") << u"0"_s << u"0"_s << R::Invalid << 0 << RealtimeIds::kStrCycleWrong;
    QTest::newRow("negative") << u"-1"_s << u"30"_s << R::Invalid << 0 << RealtimeIds::kStrCycleWrong;
    // 1 min 30 s equals the current 90 s, so it is reported as Unchanged rather than Changed.
    QTest::newRow("same as now") << u"1"_s << u"30"_s << R::Unchanged << 90 << 0u;
    // Seconds are not limited to 59; they are simply added to the minutes.
    QTest::newRow("seconds over 59") << u"0"_s << u"75"_s << R::Changed << 75 << 0u;
    // 35791 min 23 s is 2147483 s, whose period of 2147483000 ms still fits an int. One second
    // more needs 2147484000 ms, which does not.
    QTest::newRow("longest") << u"35791"_s << u"23"_s << R::Changed << 2147483 << 0u;
    QTest::newRow("period would overflow") << u"35791"_s << u"24"_s << R::Invalid << 0 << RealtimeIds::kStrCycleWrong;
    QTest::newRow("huge minutes") << u"99999999999"_s << u"0"_s << R::Invalid << 0 << RealtimeIds::kStrCycleWrong;
    QTest::newRow("not a number") << u"1a"_s << u"0"_s << R::Invalid << 0 << RealtimeIds::kStrCycleWrong;
}

void TestRealtimeLogic::cycleCheck()
{
    using R = DownloadSchedule::CycleCheck::Result;
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(R, result);
    QFETCH(int, cycle);
    QFETCH(unsigned, message);
    const DownloadSchedule::CycleCheck check = DownloadSchedule::CheckCycle(minutes, seconds, 90);
    QCOMPARE(check.result, result);
    // The seconds field is checked only when the check succeeded.
    if (result == R::Changed || result == R::Unchanged)
        QCOMPARE(check.seconds, cycle);
    QCOMPARE(check.message, message);
}

void TestRealtimeLogic::timerPeriodsAndRearm()
{
    using DownloadSchedule::TimerAction;
    QCOMPARE(DownloadSchedule::TimerPeriodMs(600), 600000);
    // Periods are the seconds times 1000, and zero or less is raised to one second.
    QCOMPARE(DownloadSchedule::TimerPeriodMs(0), 1000);
    QCOMPARE(DownloadSchedule::TimerPeriodMs(-5), 1000);
    // Seconds beyond 2147483 are capped there, so the largest period is 2147483000 ms.
    QCOMPARE(DownloadSchedule::TimerPeriodMs(2147483647), 2147483000);

    // Station 2 of 3 deleted; the new station 2 (formerly 3) has timed download
    // off: neither id 2 nor id 3 keeps running.
    const QList<TimerAction> afterTwo = DownloadSchedule::RearmAfterDelete(2, {{true, 60}, {false, 30}});
    // The actions first stop the id one past the remaining stations, which is the old last id.
    // They then re-arm each id from the deleted one onward, using the settings at that position
    // converted to milliseconds. Stations before the deleted one get no action.
    QCOMPARE(afterTwo, (QList<TimerAction>{{3, false, 0}, {2, false, 0}}));
    // Station 1 deleted: the others are armed from their own settings.
    const QList<TimerAction> afterOne = DownloadSchedule::RearmAfterDelete(1, {{true, 60}, {false, 30}, {true, 5}});
    // Trace: after deleting 1, id 4 stops, id 1 takes the first settings and runs at 60000 ms, id
    // 2 stays off, and id 3 runs at 5000 ms.
    QCOMPARE(afterOne, (QList<TimerAction>{{4, false, 0}, {1, true, 60000}, {2, false, 0}, {3, true, 5000}}));
    // The last station deleted: only its id goes.
    QCOMPARE(DownloadSchedule::RearmAfterDelete(3, {{true, 60}, {true, 60}}), (QList<TimerAction>{{3, false, 0}}));
}

void TestRealtimeLogic::chartCalls()
{
    RecordingChart chart;
    // Setup is one argument-free method call on dispid 17, followed by six property puts in a
    // fixed order.
    QVERIFY(ChartCalls::InitialUpdate(chart));
    QCOMPARE(chart.calls, (QStringList{u"17:m:"_s, u"9:p:1"_s, u"16:p:2"_s, u"5:p:false"_s, u"4:p:false"_s,
                                       u"6:p:false"_s, u"8:p:200"_s}));
    chart.calls.clear();
    QVERIFY(ChartCalls::SetupChannel(chart, u"Air temperature"_s, u"℃"_s, 1, -50, 50));
    QCOMPARE(chart.calls, (QStringList{u"2:p:Air temperature"_s, u"3:p:℃"_s, u"9:p:1"_s, u"10:p:-50"_s,
                                       u"11:p:50"_s}));
    chart.calls.clear();
    const std::vector<double> values(200, 1.5);
    QStringList labels;
    for (int i = 0; i < 200; ++i)
        labels << u"2024-05-17 08:00:%1"_s.arg(i % 60);
    QVERIFY(ChartCalls::LoadCurve(chart, values, labels));
    QVERIFY(ChartCalls::AddPoint(chart, 3.25, u"2024-05-17 08:03:20"_s));
    QVERIFY(ChartCalls::Clear(chart));
    // LoadCurve makes one method call carrying the values twice, the labels and their count.
    // AddPoint passes the value, a 0 and the label, and Clear takes no arguments.
    QCOMPARE(chart.calls, (QStringList{u"14:m:[200 values],[200 values],[200 labels],200"_s,
                                       u"15:m:3.25,0,2024-05-17 08:03:20"_s, u"18:m:"_s}));

    // A failing member is reported, and the calls after it are still made.
    chart.calls.clear();
    chart.failOn = 3;
    QVERIFY(!ChartCalls::SetupChannel(chart, u"x"_s, u"y"_s, 0, 0, 1));
    // Dispid 3 is the second of the five puts, so three calls follow the failure.
    QCOMPARE(chart.calls.size(), 5);
}

CORVANE_TEST(TestRealtimeLogic)
#include "tst_realtimelogic.moc"
