/*
 * Checks the meter controls in two ways: static helpers of the round wind meter, the scale meter
 * and the read-out meter are checked against data tables, and whole controls are rendered through
 * the fixture's RenderControl and probed pixel by pixel. init sets the default locale to Chinese
 * before each case and cleanup sets it back to US English, so every expected text is Chinese
 * unless a case switches the locale itself. The kept-background cases apply one list of steps to
 * two controls, one of them with m_keepBackground turned off, and require identical images. They
 * also require that only the keeping control reports painting over its kept background, and only
 * where the step says so.
 */
#include "ControlsFixture.h"
#include "TestRegistry.h"

#include "controls/dunmarl/DunmarlCtrl.h"
#include "controls/ferrow/FerrowCtrl.h"
#include "controls/keswyn/KeswynCtrl.h"
#include "controls/common/MeterPaint.h"

#include <QLocale>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Infinity feeds the rows for an infinite speed, direction or value, and the infinite range-value
// cases.
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// The meters' tables and their pictures, probed by pixel.
class TestMeters : public QObject
{
    Q_OBJECT

private slots:
    // The meters' fixed texts follow the running language; these cases are Chinese.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    // Runs after every case, including englishWindTexts, which changes the locale itself; the next
    // case's init sets Chinese again.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void englishWindTexts();
    void longTitlesShrinkBeforeTheyAreCut();
    void twoLineTitlesTakeTwoLines();
    void twoLineTitleLeavesTheScaleWhole();
    void forceClass_data();
    void forceClass();
    void compassText_data();
    void compassText();
    void roundMeterLines();
    void needle_data();
    void needle();
    void needleOnPicture();
    void fillHeight_data();
    void fillHeight();
    void scaleLabels();
    void fillOnPicture();
    void scaleReplacingText();
    void keptBackgroundPaintsTheSame();
    void keptReadOutPaintsTheSame();
    void keptWindMeterPaintsTheSame();
    void readOutText_data();
    void readOutText();
    void textColours();
    void bandAlpha();
    void nullPainterPaintsNothing();
};

// The rows bracket class edges: 3.4 is class 3 but 3.39 is class 2, and 0.3 is class 1 but 0.29 is
// class 0, so a boundary speed belongs to the upper class. 61.3 and infinity give the above-17
// text, and a negative speed or NaN gives an empty string.
void TestMeters::forceClass_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("text");
    QTest::newRow("3.4") << 3.4 << u"[3级]"_s;
    QTest::newRow("3.39") << 3.39 << u"[2级]"_s;
    QTest::newRow("0.29") << 0.29 << u"[0级]"_s;
    QTest::newRow("0") << 0.0 << u"[0级]"_s;
    QTest::newRow("0.3") << 0.3 << u"[1级]"_s;
    QTest::newRow("13.9") << 13.9 << u"[7级]"_s;
    QTest::newRow("56.1") << 56.1 << u"[17级]"_s;
    QTest::newRow("61.3") << 61.3 << u"[17级以上]"_s;
    QTest::newRow("infinite") << kInf << u"[17级以上]"_s;
    QTest::newRow("negative") << -0.1 << QString();
    QTest::newRow("NaN") << qQNaN() << QString();
}

void TestMeters::forceClass()
{
    QFETCH(double, speed);
    QFETCH(QString, text);
    QCOMPARE(CRoundMeterStc::ForceClassText(speed), text);
}

// 11.25 is still north and 11.26 is the next sector, but 11.255, between those two, is expected to
// give the calm text. So are -1, 361 and NaN. 348.76 and 360 both come back to north.
void TestMeters::compassText_data()
{
    QTest::addColumn<double>("direction");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << u"[北风]"_s;
    QTest::newRow("11.25") << 11.25 << u"[北风]"_s;
    QTest::newRow("11.26") << 11.26 << u"[东北偏北风]"_s;
    QTest::newRow("11.255 gap") << 11.255 << u"静"_s;
    QTest::newRow("90") << 90.0 << u"[东风]"_s;
    QTest::newRow("180") << 180.0 << u"[南风]"_s;
    QTest::newRow("225") << 225.0 << u"[西南风]"_s;
    QTest::newRow("270") << 270.0 << u"[西风]"_s;
    QTest::newRow("348.75") << 348.75 << u"[西北偏北风]"_s;
    QTest::newRow("348.76") << 348.76 << u"[北风]"_s;
    QTest::newRow("360") << 360.0 << u"[北风]"_s;
    QTest::newRow("-1") << -1.0 << u"静"_s;
    QTest::newRow("361") << 361.0 << u"静"_s;
    QTest::newRow("NaN") << qQNaN() << u"静"_s;
}

void TestMeters::compassText()
{
    QFETCH(double, direction);
    QFETCH(QString, text);
    QCOMPARE(CRoundMeterStc::CompassText(direction), text);
}

// The locale is switched to English inside the case, so the static texts, the default joined title
// and the speed line are all produced at call time in English, with the same class and sector
// choices as the Chinese rows.
void TestMeters::englishWindTexts()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(CRoundMeterStc::ForceClassText(3.39), u"[Force 2]"_s);
    QCOMPARE(CRoundMeterStc::ForceClassText(61.3), u"[Above force 17]"_s);
    QCOMPARE(CRoundMeterStc::CompassText(270), u"[W]"_s);
    QCOMPARE(CRoundMeterStc::CompassText(11.26), u"[NNE]"_s);
    QCOMPARE(CRoundMeterStc::CompassText(11.255), u"Calm"_s);
    CRoundMeterStc m;
    QCOMPARE(m.JoinedTitle(), u"Wind speed/direction"_s);
    m.m_speedTitle = u"Wind speed"_s;
    m.SetSpeedValue(3.4, QString());
    QCOMPARE(m.SpeedLine(), u"Wind speed: 3.4m/s [Force 3]"_s);
}

// At a width of 118, a title that already fits keeps the normal text size. A longer title shrinks
// until it fits within 118 - 6 pixels, but never below kMinTitlePixels, and a title of 60 W's sits
// exactly at that floor.
void TestMeters::longTitlesShrinkBeforeTheyAreCut()
{
    // A read-out is 118 pixels wide; English element names are long.
    const QString shortTitle = u"Rainfall"_s;
    QCOMPARE(MeterPaint::TitleFont(shortTitle, 118).pixelSize(), MeterPaint::TextFont().pixelSize());
    for (const QString& title : {u"Precipitation present"_s, u"Sunshine duration"_s, u"Soil moisture 10 cm"_s}) {
        const QFont font = MeterPaint::TitleFont(title, 118);
        QVERIFY(font.pixelSize() >= MeterPaint::kMinTitlePixels);
        QVERIFY2(QFontMetrics(font).horizontalAdvance(title) <= 118 - 6, qPrintable(title));
    }
    // Past the smallest face the title is left to its caller to cut.
    const QString endless(60, u'W');
    QCOMPARE(MeterPaint::TitleFont(endless, 118).pixelSize(), MeterPaint::kMinTitlePixels);
}

void TestMeters::twoLineTitlesTakeTwoLines()
{
    // A name its host put on two lines is measured by its wider line, and the
    // band takes both lines of that face.
    const QString title = u"10-minute mean\nwind speed"_s;
    const QFont font = MeterPaint::TitleFont(title, 118);
    QVERIFY(font.pixelSize() > MeterPaint::kMinTitlePixels);
    QVERIFY(QFontMetrics(font).horizontalAdvance(u"10-minute mean"_s) <= 118 - 6);
    const int oneLine = MeterPaint::TitleBandHeight(u"Rainfall"_s, 118);
    QCOMPARE(oneLine, MeterPaint::BandHeight(u"Rainfall"_s));
    // The band must hold two full lines of the chosen face plus 5 pixels, so it is taller than a
    // one-line band, which equals the plain BandHeight.
    QVERIFY(MeterPaint::TitleBandHeight(title, 118) >= 2 * QFontMetrics(font).height() + 5);
    QVERIFY(MeterPaint::TitleBandHeight(title, 118) > oneLine);

    // Drawn: title ink on both lines of the band, none of it below the band.
    QImage image(118, 70, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        const QRect band(0, 0, 118, MeterPaint::TitleBandHeight(title, 118));
        MeterPaint::CenteredText(p, band, title, Qt::black);
    }
    // Returns true at the first pixel with a gray level below 128 in rows top to bottom - 1.
    // Splitting the band at band / 2 requires ink in both halves, and the last check requires no
    // ink in the rows below the band.
    const auto inkInRows = [&image](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
            }
        }
        return false;
    };
    const int band = MeterPaint::TitleBandHeight(title, 118);
    QVERIFY(inkInRows(0, band / 2));
    QVERIFY(inkInRows(band / 2, band));
    QVERIFY(!inkInRows(band, image.height()));
}

// The tall control is made exactly growth pixels taller. Each pixel of the plain meter from row
// one + 1 down to 271 must then equal the tall meter's pixel growth rows lower, which shows that
// the title band alone absorbed the extra height.
void TestMeters::twoLineTitleLeavesTheScaleWhole()
{
    // A scale meter made taller by its two-line title shows, below the title
    // band, the very same scale and value band as a one-line meter.
    const auto render = [](const QString& title, int height) {
        CKeswynCtrl ctrl(TestModule(u"keswyn"_s));
        ctrl.SetTile(title);
        ctrl.SetColorType(5);
        ctrl.SetValue(21.5, QString());
        return RenderControl(ctrl, QSize(118, height));
    };
    const QString twoLines = u"Ground surface\ntemperature"_s;
    const int one = MeterPaint::BandHeight(u"Ground"_s);
    const int growth = MeterPaint::TitleBandHeight(twoLines, 118) - one;
    QVERIFY(growth > 0);
    const QImage plain = render(u"Ground"_s, 272);
    const QImage tall = render(twoLines, 272 + growth);
    for (int y = one + 1; y < 272; ++y) {
        for (int x = 0; x < 118; ++x)
            QVERIFY2(plain.pixel(x, y) == tall.pixel(x, y + growth), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
    }
}

// With only the speed title set, the joined title is just that title. A negative speed has no
// class text, so its line keeps the trailing space. A replacing text replaces the whole line, and
// for direction it also resets m_dirValue to 0.
void TestMeters::roundMeterLines()
{
    CRoundMeterStc m;
    QCOMPARE(m.JoinedTitle(), u"风速/风向"_s);
    QCOMPARE(m.SpeedLine(), u"─"_s);
    QCOMPARE(m.DirectionLine(), u"─"_s);
    m.m_speedTitle = u"风速"_s;
    QCOMPARE(m.JoinedTitle(), u"风速"_s);
    m.m_dirTitle = u"风向"_s;
    QCOMPARE(m.JoinedTitle(), u"风速/风向"_s);

    m.SetSpeedValue(3.4, QString());
    QCOMPARE(m.SpeedLine(), u"风速: 3.4m/s [3级]"_s);
    m.SetSpeedValue(-2, QString());
    QCOMPARE(m.SpeedLine(), u"风速: -2.0m/s "_s);
    m.SetSpeedValue(3.4, u"缺测"_s);
    QCOMPARE(m.SpeedLine(), u"缺测"_s);

    m.SetDirValue(225, QString());
    QCOMPARE(m.DirectionLine(), u"风向: 225° [西南风]"_s);
    QCOMPARE(m.m_dirValue, 225.0);
    // A replacing text shows instead, and the needle returns to north.
    m.SetDirValue(225, u"缺测"_s);
    QCOMPARE(m.DirectionLine(), u"缺测"_s);
    QCOMPARE(m.m_dirValue, 0.0);
}

void TestMeters::needle_data()
{
    QTest::addColumn<double>("direction");
    QTest::addColumn<QPoint>("end");
    // Needle box 200 x 200 at (10, 20): centre (110, 120), 65 pixels long.
    QTest::newRow("0 up") << 0.0 << QPoint(110, 55);
    QTest::newRow("90 right") << 90.0 << QPoint(175, 120);
    QTest::newRow("180 down") << 180.0 << QPoint(110, 185);
    QTest::newRow("225 lower left") << 225.0 << QPoint(64, 165);
    QTest::newRow("NaN points up") << qQNaN() << QPoint(110, 55);
    QTest::newRow("infinite points up") << kInf << QPoint(110, 55);
}

void TestMeters::needle()
{
    QFETCH(double, direction);
    QFETCH(QPoint, end);
    // Only the end may differ by one pixel on each axis; the start must be exactly the box centre.
    const QLine needle = CRoundMeterStc::Needle(QRect(10, 20, 200, 200), direction);
    QCOMPARE(needle.p1(), QPoint(110, 120));
    QVERIFY2(std::abs(needle.p2().x() - end.x()) <= 1 && std::abs(needle.p2().y() - end.y()) <= 1,
             qPrintable(u"%1,%2"_s.arg(needle.p2().x()).arg(needle.p2().y())));
}

void TestMeters::needleOnPicture()
{
    CDunmarlCtrl ctrl(TestModule(u"dunmarl"_s));
    CRoundMeterStc& m = ctrl.Meter();
    // 200 x 300: bands of height H; the dial area is centred between them.
    const int H = MeterPaint::BandHeight(m.JoinedTitle());
    // The dial top is the band height plus half of what is left of (300 - 2H) - H after the
    // 200-pixel dial. For example, if H were 25, dialTop = 25 + (250 - 25 - 200) / 2 = 37.
    const int dialTop = H + ((300 - 2 * H) - H - 200) / 2;
    const QPoint centre(100, dialTop + 100);
    struct Probe {
        double direction;
        QPoint end;
    };
    // The probe ends repeat the 65-pixel needle around a centre of (100, dialTop + 100). 225°
    // gives 100 - 46 = 54 across and 100 + 46 = 146 down.
    for (const Probe& probe : {Probe{0, {100, dialTop + 35}}, Probe{90, {165, dialTop + 100}},
                               Probe{225, {54, dialTop + 146}}}) {
        ctrl.SetDirValue(probe.direction, QString());
        const QImage image = RenderControl(ctrl, QSize(200, 300));
        QVERIFY2(RedNear(image, probe.end, 2), qPrintable(QString::number(probe.direction)));
        // Half-way along the needle is red too; the mirrored point is not.
        const QPoint half = (centre + probe.end) / 2;
        // The mirror point is the half-way point reflected through the centre, so a needle drawn
        // through the centre in both directions would fail the last check.
        const QPoint mirror = centre * 2 - half;
        QVERIFY(RedNear(image, half, 1));
        QVERIFY(!RedNear(image, mirror, 1));
    }
}

void TestMeters::fillHeight_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("height");
    // A full tube is 200 rows. 50 of 0..100 gives 100 rows, and 33.3 gives 66.6, cut to 66. A
    // value below the minimum gives -1, but the minimum itself gives 0.
    QTest::newRow("50 of 0..100") << 50.0 << 0.0 << 100.0 << 100;
    QTest::newRow("100 of 0..100") << 100.0 << 0.0 << 100.0 << 200;
    QTest::newRow("150 above max") << 150.0 << 0.0 << 100.0 << 200;
    QTest::newRow("-5 below min") << -5.0 << 0.0 << 100.0 << -1;
    QTest::newRow("min") << 0.0 << 0.0 << 100.0 << 0;
    QTest::newRow("truncated") << 33.3 << 0.0 << 100.0 << 66;
    QTest::newRow("negative range") << -25.0 << -50.0 << 0.0 << 100;
    // With equal bounds, only a value above them gives a full tube; an equal or lower value gives
    // -1. A reversed range gives 200 for -10, and a NaN value or bound gives -1.
    QTest::newRow("min = max, above") << 11.0 << 10.0 << 10.0 << 200;
    QTest::newRow("min = max, equal") << 10.0 << 10.0 << 10.0 << -1;
    QTest::newRow("min = max, below") << 9.0 << 10.0 << 10.0 << -1;
    QTest::newRow("reversed range clamps") << -10.0 << 100.0 << 0.0 << 200;
    QTest::newRow("NaN") << qQNaN() << 0.0 << 100.0 << -1;
    QTest::newRow("infinite") << kInf << 0.0 << 100.0 << 200;
    QTest::newRow("minus infinite") << -kInf << 0.0 << 100.0 << -1;
    QTest::newRow("NaN range") << 5.0 << qQNaN() << 100.0 << -1;
}

void TestMeters::fillHeight()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, height);
    QCOMPARE(CScaleMeterStc::FillHeight(value, min, max), height);
}

void TestMeters::scaleLabels()
{
    // Eleven labels run from the maximum down to the minimum in ten equal steps and use the
    // shortest form, as in 0.9 and 0. Equal bounds give eleven copies of the same label.
    QCOMPARE(CScaleMeterStc::ScaleLabels(0, 50),
             (QStringList{u"50"_s, u"45"_s, u"40"_s, u"35"_s, u"30"_s, u"25"_s, u"20"_s, u"15"_s, u"10"_s, u"5"_s, u"0"_s}));
    QCOMPARE(CScaleMeterStc::ScaleLabels(0, 1),
             (QStringList{u"1"_s, u"0.9"_s, u"0.8"_s, u"0.7"_s, u"0.6"_s, u"0.5"_s, u"0.4"_s, u"0.3"_s, u"0.2"_s,
                          u"0.1"_s, u"0"_s}));
    QCOMPARE(CScaleMeterStc::ScaleLabels(-40, 60).first(), u"60"_s);
    QCOMPARE(CScaleMeterStc::ScaleLabels(-40, 60).last(), u"-40"_s);
    QCOMPARE(CScaleMeterStc::ScaleLabels(7, 7), QStringList(11, u"7"_s));
}

void TestMeters::fillOnPicture()
{
    CKeswynCtrl ctrl(TestModule(u"keswyn"_s));
    ctrl.SetColorType(5); // red
    ctrl.SetValue(50, QString());
    const QImage image = RenderControl(ctrl, QSize(200, 300));
    // Tube centred in the scale area.
    const int H = MeterPaint::BandHeight(ctrl.Meter().m_title);
    // The tube is 31 pixels wide, so its left edge is at (200 - 31) / 2 = 84 and the probed column
    // is 99. y is the top of the 218-pixel tube area, centred below the title band by the same
    // kind of formula as the dial.
    const int x = (200 - 31) / 2;
    const int y = H + ((300 - H) - H - 218) / 2;
    const int column = x + 13 + 2;
    // Rows y + 105 ... y + 204 hold the fill; rows above it do not.
    QVERIFY(IsRed(image.pixel(column, y + 204)));
    QVERIFY(IsRed(image.pixel(column, y + 106)));
    QVERIFY(!IsRed(image.pixel(column, y + 103)));
    QVERIFY(!IsRed(image.pixel(column, y + 60)));

    // Colour type 12 is type 5 again (12 modulo 7).
    ctrl.SetColorType(12);
    QCOMPARE(RenderControl(ctrl, QSize(200, 300)), image);

    // A value that fills less than a row leaves the tube empty and paints
    // nothing below it.
    ctrl.SetRange(0, 100);
    // 0.3 of 0..100 is 0.6 of a row, which FillHeight cuts to 0, so there is no fill.
    ctrl.SetValue(0.3, QString());
    const QImage low = RenderControl(ctrl, QSize(200, 300));
    for (const int row : {150, 225, 235})
        QVERIFY2(!IsRed(low.pixel(column, y + row)), qPrintable(QString::number(row)));
}

void TestMeters::scaleReplacingText()
{
    CKeswynCtrl ctrl(TestModule(u"keswyn"_s));
    ctrl.SetRange(-20, 80);
    ctrl.SetValue(50, u"缺测"_s);
    RenderControl(ctrl, QSize(200, 300));
    // After a render with a replacing text, the stored value reads as the range minimum, -20, so
    // FillHeight gives an empty tube.
    QCOMPARE(ctrl.Meter().m_value, -20.0);
    QCOMPARE(CScaleMeterStc::FillHeight(ctrl.Meter().m_value, -20, 80), 0);
}

namespace {

template <typename Ctrl>
struct PaintStep
{
    const char* name;
    std::function<void(Ctrl&)> change;
    // When true, the keeping control must report PaintedOverKeptBackground after this step; when
    // false, it must have painted the whole control.
    bool fast; // drawn over the kept picture
};

// Applies each step to a meter that keeps its unchanging parts and to one
// that draws everything, and compares their paints; size may change in a step.
template <typename Ctrl>
void CompareKeptWithWhole(const std::vector<PaintStep<Ctrl>>& steps, QSize& size)
{
    Ctrl kept(TestModule(QString::fromUtf16(Ctrl::kTestModule)));
    Ctrl whole(TestModule(QString::fromUtf16(Ctrl::kTestModule)));
    // The control that does not keep its background paints everything on every render and serves
    // as the reference image.
    whole.Meter().m_keepBackground = false;
    for (const PaintStep<Ctrl>& step : steps) {
        step.change(kept);
        step.change(whole);
        // size is taken by reference, so a step that assigns it changes the size for its own
        // render and for every later step.
        const QImage expected = RenderControl(whole, size);
        QVERIFY2(RenderControl(kept, size) == expected, step.name);
        QVERIFY2(kept.Meter().PaintedOverKeptBackground() == step.fast, step.name);
        QVERIFY(!whole.Meter().PaintedOverKeptBackground());
    }

    // Bounds away from the surface's corner.
    QCOMPARE(RenderControlOffset(kept, size), RenderControlOffset(whole, size));
    // After all the steps, a plain value change rendered at an offset must still match and must
    // still be drawn over the kept background.
    kept.SetValue(33, QString());
    whole.SetValue(33, QString());
    QCOMPARE(RenderControlOffset(kept, size), RenderControlOffset(whole, size));
    QVERIFY(kept.Meter().PaintedOverKeptBackground());
}

struct KeptScaleMeter : CKeswynCtrl
{
    // Each wrapper supplies the module name that CompareKeptWithWhole passes to TestModule and
    // inherits the control's constructors.
    static constexpr char16_t kTestModule[] = u"keswyn";
    using CKeswynCtrl::CKeswynCtrl;
};

struct KeptWindMeter : CDunmarlCtrl
{
    static constexpr char16_t kTestModule[] = u"dunmarl";
    using CDunmarlCtrl::CDunmarlCtrl;
    // The wind control has separate speed and direction setters; this feeds both from one value,
    // so SetValue(33) turns the needle to 231°.
    void SetValue(double value, const QString& text)
    {
        SetSpeedValue(value, text);
        SetDirValue(value * 7, text);
    }
};

struct KeptReadOut : CFerrowCtrl
{
    static constexpr char16_t kTestModule[] = u"ferrow";
    using CFerrowCtrl::CFerrowCtrl;
};

} // namespace

// A meter that keeps its unchanging parts paints what one drawing everything
// paints, through changes that must and must not redraw the kept picture.
void TestMeters::keptBackgroundPaintsTheSame()
{
    using C = KeptScaleMeter;
    // Steps marked false are the sizes where the test's comments say the tube reaches into the
    // value band; the step after a whole paint must go back to painting over the kept background.
    QSize size(118, 272); // the real-time page's panel
    CompareKeptWithWhole<C>(
        {
            {"first paint", [](C& c) { c.SetTile(u"气温"_s); c.SetUnit(u"℃"_s); c.SetRange(-40, 60); }, true},
            {"value", [](C& c) { c.SetValue(23.4, QString()); }, true},
            {"value again", [](C& c) { c.SetValue(-39.9, QString()); }, true},
            {"above range", [](C& c) { c.SetValue(75, QString()); }, true},
            {"precision", [](C& c) { c.SetPrecision(3); }, true},
            {"text colour", [](C& c) { c.SetTextColor(200, 0, 0); }, true},
            {"replacing text", [](C& c) { c.SetValue(50, u"缺测"_s); }, true},
            {"limits", [](C& c) { c.SetValue(12.5, QString()); c.SetRange(0, 0.5); }, true},
            {"title", [](C& c) { c.SetTile(u"Relative humidity"_s); }, true},
            {"unit", [](C& c) { c.SetUnit(u"hPa"_s); }, true},
            {"colour type", [](C& c) { c.SetColorType(6); }, true},
            {"band colours", [](C& c) { c.SetTitleBkgColor(200, 10, 120, 200); c.SetTitleFontColor(0, 0, 160); }, true},
            {"resize", [&](C&) { size = QSize(160, 330); }, true},
            // The tube reaches into the value band: the whole panel is drawn.
            {"cramped", [&](C&) { size = QSize(90, 230); }, false},
            {"cramped value", [](C& c) { c.SetValue(0.25, QString()); }, false},
            {"back to size", [&](C&) { size = QSize(118, 272); }, true},
            {"after the whole panel", [](C& c) { c.SetValue(0.05, QString()); }, true},
        },
        size);
}

void TestMeters::keptReadOutPaintsTheSame()
{
    using C = KeptReadOut;
    // Every step of the read-out stays fast, even at 30 x 30 with a value wider than the panel.
    QSize size(118, 46); // the real-time page's panel
    CompareKeptWithWhole<C>(
        {
            {"first paint", [](C& c) { c.SetTile(u"雨量"_s); c.SetUnit(u"mm"_s); }, true},
            {"value", [](C& c) { c.SetValue(1234.5, QString()); }, true},
            {"shorter value", [](C& c) { c.SetValue(0.2, QString()); }, true},
            {"replacing text", [](C& c) { c.SetValue(3, u"缺测"_s); }, true},
            {"title", [](C& c) { c.SetTile(u"Visibility"_s); c.SetValue(3, QString()); }, true},
            {"band colours", [](C& c) { c.SetTitleBkgColor(90, 200, 30, 30); c.SetTitleFontColor(0, 90, 0); }, true},
            {"resize", [&](C&) { size = QSize(200, 60); }, true},
            {"text wider than the panel", [&](C& c) { size = QSize(30, 30); c.SetValue(-123456.789, QString()); }, true},
        },
        size);
}

void TestMeters::keptWindMeterPaintsTheSame()
{
    using C = KeptWindMeter;
    // The wind meter follows the same pattern as the scale meter: cramped sizes force a whole
    // paint, and returning to size restores drawing over the kept background.
    QSize size(236, 272); // the real-time page's panel
    CompareKeptWithWhole<C>(
        {
            {"first paint", [](C& c) { c.SetTile(u"风速"_s, u"风向"_s); }, true},
            {"values", [](C& c) { c.SetSpeedValue(3.4, QString()); c.SetDirValue(45, QString()); }, true},
            {"needle turns", [](C& c) { c.SetDirValue(200, QString()); }, true},
            {"needle turns back", [](C& c) { c.SetDirValue(359, QString()); }, true},
            {"speed", [](C& c) { c.SetSpeedValue(61.3, QString()); c.SetPrecision(2, 1); }, true},
            {"replacing texts", [](C& c) { c.SetSpeedValue(1, u"缺测"_s); c.SetDirValue(90, u"缺测"_s); }, true},
            {"titles", [](C& c) { c.SetTile(u"Speed"_s, QString()); c.SetDirValue(120, QString()); }, true},
            {"colours", [](C& c) { c.SetTextBkgColor(150, 0, 90, 200); c.SetPannelBkgColor(60, 250, 200, 0); }, true},
            {"resize", [&](C&) { size = QSize(300, 320); }, true},
            // The dial reaches into the value bands: the whole panel is drawn.
            {"cramped", [&](C&) { size = QSize(236, 220); }, false},
            {"cramped value", [](C& c) { c.SetDirValue(10, QString()); }, false},
            {"back to size", [&](C&) { size = QSize(236, 272); }, true},
        },
        size);
}

void TestMeters::readOutText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // 2.6 at precision 0 shows as 3. 0.125 is exact in binary, so at 2 decimals the tie goes to
    // the even 0.12. NaN shows as nan followed by the unit.
    QTest::newRow("rounds") << 2.6 << 0 << u"m"_s << QString() << u"3 m"_s;
    QTest::newRow("two decimals") << 2.6 << 2 << u"m"_s << QString() << u"2.60 m"_s;
    QTest::newRow("half to even") << 0.125 << 2 << u"mm"_s << QString() << u"0.12 mm"_s;
    QTest::newRow("negative") << -3.14159 << 3 << u"℃"_s << QString() << u"-3.142 ℃"_s;
    QTest::newRow("replacing text") << 2.6 << 1 << u"m"_s << u"缺测"_s << u"缺测"_s;
    QTest::newRow("NaN") << qQNaN() << 1 << u"m"_s << QString() << u"nan m"_s;
}

void TestMeters::readOutText()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    CEditMeterStc m;
    // A fresh read-out shows the dash before any value and carries the default title checked on
    // the next line.
    QCOMPARE(m.ValueText(), u"─"_s);
    QCOMPARE(m.m_title, u"CO浓度"_s);
    m.m_precision = quint8(precision);
    m.m_unit = unit;
    m.SetValue(value, text);
    QCOMPARE(m.ValueText(), shown);
    // Setting the same value again without a replacing text must drop a replacing text set by the
    // row.
    m.SetValue(value, QString());
    QVERIFY(m.ValueText() != u"缺测"_s);
}

// Pixels of a hue (red, green or blue clearly above the other two) in a rectangle.
static int CountHue(const QImage& image, const QRect& rect, int hue)
{
    // Counts pixels where the chosen channel (0 red, 1 green, 2 blue) beats both other channels by
    // more than 100. Both edges of the rectangle are included.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            if (v[hue] > v[(hue + 1) % 3] + 100 && v[hue] > v[(hue + 2) % 3] + 100)
                ++n;
        }
    }
    return n;
}

void TestMeters::textColours()
{
    constexpr int kRed = 0;
    constexpr int kBlue = 2;
    {
        CFerrowCtrl ctrl(TestModule(u"ferrow"_s));
        ctrl.SetTitleFontColor(0, 0, 255);
        ctrl.SetTextColor(255, 0, 0);
        ctrl.SetValue(12.5, QString());
        const QImage image = RenderControl(ctrl, QSize(160, 100));
        const int H = MeterPaint::BandHeight(ctrl.Meter().m_title);
        // The title and value rectangles are inset by one pixel to leave out the frame. Blue ink
        // must appear only in the title, and red only in the value.
        const QRect title(1, 1, 158, H - 2);
        const QRect value(1, H + 1, 158, 100 - H - 2);
        QVERIFY(CountHue(image, title, kBlue) > 0);
        QCOMPARE(CountHue(image, title, kRed), 0);
        QVERIFY(CountHue(image, value, kRed) > 0);
        QCOMPARE(CountHue(image, value, kBlue), 0);
    }
    {
        // The scale labels take the title colour; the value text its own.
        CKeswynCtrl ctrl(TestModule(u"keswyn"_s));
        ctrl.SetTitleFontColor(255, 0, 0);
        ctrl.SetTextColor(0, 0, 255);
        ctrl.SetColorType(2); // gray: the tube adds no hue of its own
        ctrl.SetUnit(QString());
        const QImage image = RenderControl(ctrl, QSize(200, 300));
        const int H = MeterPaint::BandHeight(ctrl.Meter().m_title);
        // The label area lies left of the tube, (200 - 31) / 2 - 2 = 82 pixels wide, between the
        // two bands. The last check probes the bottom band, where the value text is drawn.
        const QRect labels(1, H + 2, (200 - 31) / 2 - 2, 300 - 2 * H - 4);
        QVERIFY(CountHue(image, labels, kRed) > 0);
        QCOMPARE(CountHue(image, labels, kBlue), 0);
        QVERIFY(CountHue(image, QRect(1, 300 - H + 1, 198, H - 2), kBlue) > 0);
    }
}

void TestMeters::bandAlpha()
{
    CFerrowCtrl ctrl(TestModule(u"ferrow"_s));
    ctrl.SetTile(QString());
    ctrl.SetTitleBkgColor(0, 255, 0, 0);
    // With the first colour argument at 0, the band shows the white ground; with 255, 0, 0, 255 it
    // is pure blue. So the test expects the first argument to act as opacity.
    QImage image = RenderControl(ctrl, QSize(160, 80));
    QCOMPARE(QColor(image.pixel(3, 3)), QColor(Qt::white));
    ctrl.SetTitleBkgColor(255, 0, 0, 255);
    image = RenderControl(ctrl, QSize(160, 80));
    QCOMPARE(QColor(image.pixel(3, 3)), QColor(0, 0, 255));
    // The band of an empty title is one default line plus 5 high, framed below.
    const int H = MeterPaint::BandHeight(QString());
    QVERIFY(H > 5);
    // Rows 0 to H - 1 are band, row H is the frame colour, and row H + 2 is white ground again.
    QCOMPARE(QColor(image.pixel(3, H - 1)), QColor(0, 0, 255));
    QCOMPARE(QColor(image.pixel(3, H)), MeterPaint::FrameColor());
    QCOMPARE(QColor(image.pixel(3, H + 2)), QColor(Qt::white));
}

void TestMeters::nullPainterPaintsNothing()
{
    CEditMeterStc m;
    // For both meter kinds, OnDraw with a null painter returns true.
    QVERIFY(m.OnDraw(nullptr, QRect(0, 0, 10, 10), QRect()));
    CRoundMeterStc round;
    QVERIFY(round.OnDraw(nullptr, QRect(0, 0, 10, 10), QRect()));
}

CORVANE_TEST(TestMeters)
#include "tst_meters.moc"
