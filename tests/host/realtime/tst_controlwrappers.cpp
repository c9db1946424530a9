/*
 * Tests the host wrappers around registered display controls. Typed setters and raw dispatch calls
 * are checked by reading properties back from the created control. Failing calls return false and
 * are counted in FailedCalls, and a wrapper whose class is not in the registry still answers every
 * call and can be painted. It also checks that the show-only box ignores keys and mouse. The curve
 * plot's range, missing values and point cap are judged by counting blue pixels in its Paint
 * output.
 */
#include "RealtimeFixture.h"
#include "TestRegistry.h"

#include "controls/grelmot/CurvePlot.h"
#include "host/realtime/ControlWrappers.h"
#include "host/realtime/ShowEdit.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Pixels of the curve's blue within the rectangle.
int CurvePixels(const QImage& image, const QRect& area)
{
    // A pixel counts as curve blue when blue is above 150 while red stays under 110 and green
    // under 150, so the white background (255, 255, 255) never counts. Both edges of the rectangle
    // are included, matching QRect's right() and bottom().
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 110 && c.green() < 150)
                ++n;
        }
    }
    return n;
}

// Paints onto a fresh 400×300 image filled white first, so every pixel CurvePixels finds was put
// there by Paint.
QImage Render(const CCurvePlot& plot)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    plot.Paint(p, image.rect());
    return image;
}

} // namespace

// The host's typed calls on its controls, failures that are only reported,
// the show-only box, and the curve chart's drawing.
class TestControlWrappers : public QObject
{
    Q_OBJECT

private slots:
    void typedCallsReachTheControls();
    void failuresAreReported();
    void showEditTakesNoInput();
    void chartRangeAndMissingValues();
};

// Each typed setter must return true and also reach the control: the title and lower bound are
// read back as properties 2 and 10, so a setter that reported success without forwarding would be
// caught.
void TestControlWrappers::typedCallsReachTheControls()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    CGrelmot chart;
    QVERIFY(chart.Create(fx.Controls()));
    QVERIFY(chart.SetTitle(u"Air temperature"_s));
    QVERIFY(chart.SetLowerBound(-20));
    QVariant value;
    QCOMPARE(chart.Control()->GetProperty(2, &value), ComResult::S_OK);
    QCOMPARE(value.toString(), u"Air temperature"_s);
    QCOMPARE(chart.Control()->GetProperty(10, &value), ComResult::S_OK);
    QCOMPARE(value.toDouble(), -20.0);
    // Loading takes the values, labels and count; a count beyond the lists is refused.
    QVariant loaded;
    const QList<double> values{1, 2, 32767};
    const QStringList labels{u"a"_s, u"b"_s, u"c"_s};
    // Member 14 takes two value lists, a label list and a count. With three entries in each list a
    // count of 3 loads and returns true; a count of 4 asks for one point more than the lists hold,
    // so the call still returns S_OK but its result is false.
    QCOMPARE(chart.Call(14, DISPATCH_METHOD, {QVariant::fromValue(values), QVariant::fromValue(values), labels, 3},
                        &loaded), ComResult::S_OK);
    QVERIFY(loaded.toBool());
    QCOMPARE(chart.Call(14, DISPATCH_METHOD, {QVariant::fromValue(values), QVariant::fromValue(values), labels, 4},
                        &loaded), ComResult::S_OK);
    QVERIFY(!loaded.toBool());

    CFerrow readOut;
    CKeswyn scale;
    CDunmarl wind;
    CVantrelctrl rose;
    // QVERIFY2 prints the wrapper's ClassId when Create fails, so the log names the control class
    // that could not be made.
    for (CControlWrapper* w : std::initializer_list<CControlWrapper*>{&readOut, &scale, &wind, &rose})
        QVERIFY2(w->Create(fx.Controls()), qPrintable(w->ClassId()));
    QVERIFY(readOut.SetTile(u"Rainfall"_s) && readOut.SetPrecision(1) && readOut.SetValue(12.5, QString()));
    QVERIFY(scale.SetRange(0, 50) && scale.SetColorType(6) && scale.SetValue(12.5, QString()));
    QVERIFY(wind.SetTile(u"Speed"_s, u"Direction"_s) && wind.SetPrecision(1, 0) && wind.SetDirValue(225, QString()));
    // The refused load above is not counted as a failed call, because its Call returned S_OK; the
    // sum is 0 only if no setter of the four wrappers counted a failure.
    QCOMPARE(readOut.FailedCalls() + scale.FailedCalls() + wind.FailedCalls() + chart.FailedCalls(), 0);
}

// Four kinds of bad call (unknown member, argument outside a byte, non-numeric text, too few
// arguments) each return false and each add one to FailedCalls, and the closing SetValue shows the
// wrapper still works afterwards.
void TestControlWrappers::failuresAreReported()
{
    RealtimeFixture fx;
    QVERIFY(fx.isValid());
    CFerrow readOut;
    QVERIFY(readOut.Create(fx.Controls()));
    QVERIFY(!readOut.Method(99));                                 // no such member
    QVERIFY(!readOut.SetPrecision(300));                          // not a byte
    QVERIFY(!readOut.Method(7, {u"twelve"_s, QString()}));        // not a number
    QVERIFY(!readOut.Method(7, {1.0}));                           // too few arguments
    QCOMPARE(readOut.FailedCalls(), 4);
    QVERIFY(readOut.SetValue(1.0, QString()));

    // A class that is not registered: no control, every call fails quietly.
    QTemporaryDir empty;
    CGrelmot chart;
    // The registry path points into an empty temporary directory, so no class file exists there
    // and Create finds no class.
    QVERIFY(!chart.Create(ControlFactory(empty.filePath(u"classes.reg"_s))));
    QVERIFY(!chart.SetTitle(u"x"_s));
    // With no control behind it, a raw Call reports E_POINTER, and FailedCalls reaches 2 after the
    // failed SetTitle and this Call.
    QCOMPARE(chart.Call(17, DISPATCH_METHOD, {}), ComResult::E_POINTER);
    QCOMPARE(chart.FailedCalls(), 2);
    // Even without a control, the wrapper is still a widget that can be sized and grabbed.
    chart.resize(100, 80);
    QVERIFY(!chart.grab().isNull());
}

// Typed keys, a double-click that would select a word, and Backspace must leave the text and the
// selection unchanged and keep an arrow cursor; only setText from code changes what is shown.
void TestControlWrappers::showEditTakesNoInput()
{
    CShowEdit box;
    box.setText(u"Update time"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClicks(&box, u"abc"_s);
    QTest::mouseDClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), u"Update time"_s);
    QCOMPARE(box.selectedText(), QString());
    QCOMPARE(box.cursor().shape(), Qt::ArrowCursor);
    box.setText(u"Update time:2024-05-17 08:30:00"_s);
    QCOMPARE(box.text(), u"Update time:2024-05-17 08:30:00"_s);
}

// DrawnRange widens equal bounds to a non-zero span that still holds the value, and it swaps
// reversed bounds, so lower 40 and upper -10 draw from -10 to 40.
void TestControlWrappers::chartRangeAndMissingValues()
{
    CCurvePlot plot;
    plot.lower = 5;
    plot.upper = 5;
    auto [low, high] = plot.DrawnRange();
    QVERIFY(high > low);
    QVERIFY(low <= 5 && high >= 5);
    plot.lower = 40;
    plot.upper = -10;
    std::tie(low, high) = plot.DrawnRange();
    QCOMPARE(low, -10.0);
    QCOMPARE(high, 40.0);

    // Only missing values: nothing is drawn, and they do not stretch an automatic scale.
    plot.lower = 0;
    plot.upper = 100;
    // Fifty points at 32767, the missing marker, must draw no curve; only the band from 30 px
    // below the top to 40 px above the bottom is counted.
    for (int i = 0; i < 50; ++i)
        plot.Add(32767.0, 32767.0, u"2024-05-17 08:00:00"_s);
    const QImage empty = Render(plot);
    QCOMPARE(CurvePixels(empty, empty.rect().adjusted(0, 30, 0, -40)), 0);
    plot.autoScale = true;
    plot.Add(42.0, 0.0, u"2024-05-17 08:00:01"_s);
    // With auto-scale on, this value sits only a fraction away from the marker and must still
    // count as missing, so only 42 and 0 set the range and the upper end stays under 1000.
    plot.Add(32767.0005, 0.0, u"2024-05-17 08:00:02"_s);   // missing, come back a little off
    std::tie(low, high) = plot.DrawnRange();
    QVERIFY(high < 1000);
    // Auto-scale is switched off again so the next part draws against the fixed 0 to 100 bounds.
    plot.autoScale = false;

    // Values inside the bounds draw the curve; the points never outnumber the chart.
    plot.Clear();
    // With maxPoints 200, adding 250 points keeps 200. Values 50 to 59 lie inside 0 to 100, so the
    // curve must give more than 100 blue pixels; the labels cycle through minutes 00 to 59.
    plot.maxPoints = 200;
    for (int i = 0; i < 250; ++i)
        plot.Add(50.0 + (i % 10), 0.0, u"2024-05-17 08:%1:00"_s.arg(i % 60, 2, 10, QChar(u'0')));
    QCOMPARE(plot.Points().size(), size_t(200));
    const QImage drawn = Render(plot);
    QVERIFY(CurvePixels(drawn, drawn.rect()) > 100);
}

CORVANE_TEST(TestControlWrappers)
#include "tst_controlwrappers.moc"
