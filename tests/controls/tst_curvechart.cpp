#include "ControlsFixture.h"
#include "TestRegistry.h"

#include "controls/grelmot/GrelmotCtrl.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString TimeText(int n)
{
    return u"2024-05-17 %1:%2:%3"_s.arg(8 + n / 3600, 2, 10, QChar(u'0'))
        .arg(n / 60 % 60, 2, 10, QChar(u'0'))
        .arg(n % 60, 2, 10, QChar(u'0'));
}

void AddPoints(CGrelmotCtrl& c, int from, int count, double missingEvery = 0)
{
    for (int n = from; n < from + count; ++n) {
        const bool missing = missingEvery > 0 && n % int(missingEvery) == 0;
        c.AddPoint(missing ? 32767.0 : 18 + 9 * std::sin(n / 6.0), 12 + 5 * std::cos(n / 9.0), TimeText(n));
    }
}

// Paints the chart as the page's site does: on a widget, through the
// backing store's painter.
struct ChartSite : QWidget
{
    explicit ChartSite(CGrelmotCtrl& c) : chart(c) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        chart.OnDraw(&p, rect(), rect());
    }
    CGrelmotCtrl& chart;
};

// How the kept chart paints after a step.
// Over: drawn over the kept picture; Whole: the whole chart painted.
enum Paints { Over, Whole, Either };

struct Step
{
    const char* name;
    std::function<void(CGrelmotCtrl&)> change;
    Paints paints;
};

} // namespace

// The curve chart keeps a picture of what does not change with each point;
// whatever the changes, it paints what drawing the whole chart paints.
class TestCurveChart : public QObject
{
    Q_OBJECT

private slots:
    void keptPicturePaintsTheSame();
};

void TestCurveChart::keptPicturePaintsTheSame()
{
    QSize size(780, 330); // the real-time page's chart
    const std::vector<Step> steps{
        {"empty", [](CGrelmotCtrl& c) { c.SetTitle(u"气温"_s); c.SetUnit(u"℃"_s); }, Over},
        {"one point", [](CGrelmotCtrl& c) { AddPoints(c, 0, 1); }, Over},
        {"points", [](CGrelmotCtrl& c) { AddPoints(c, 1, 120); }, Over},
        {"new point", [](CGrelmotCtrl& c) { AddPoints(c, 121, 1); }, Over},
        {"past the last column", [](CGrelmotCtrl& c) { AddPoints(c, 122, 90); }, Over},
        {"gaps", [](CGrelmotCtrl& c) { AddPoints(c, 212, 40, 7); }, Over},
        {"newest missing", [](CGrelmotCtrl& c) { c.AddPoint(32767.0, 32767.0, TimeText(252)); }, Over},
        {"bounds", [](CGrelmotCtrl& c) { c.SetLowerBound(12); c.SetUpperBound(22); AddPoints(c, 253, 1); }, Over},
        {"bounds reversed", [](CGrelmotCtrl& c) { c.SetLowerBound(30); c.SetUpperBound(-5); }, Over},
        {"equal bounds", [](CGrelmotCtrl& c) { c.SetLowerBound(20); c.SetUpperBound(20); }, Over},
        {"auto scale", [](CGrelmotCtrl& c) { c.SetAutoScale(true); AddPoints(c, 254, 3); }, Over},
        {"auto scale widens", [](CGrelmotCtrl& c) { c.AddPoint(95.5, 0, TimeText(257)); }, Over},
        {"decimals", [](CGrelmotCtrl& c) { c.SetDecimals(3); }, Over},
        {"markers and second curve", [](CGrelmotCtrl& c) { c.SetShowPoints(true); c.SetShowSecond(true); }, Over},
        {"title", [](CGrelmotCtrl& c) { c.SetTitle(u"Air pressure"_s); }, Over},
        {"unit", [](CGrelmotCtrl& c) { c.SetUnit(u"hPa"_s); }, Over},
        {"fixed scale", [](CGrelmotCtrl& c) { c.SetAutoScale(false); }, Over},
        {"fewer columns", [](CGrelmotCtrl& c) { c.SetMaxPoints(150); }, Over},
        {"one label line", [](CGrelmotCtrl& c) { c.SetLabelLines(1); }, Over},
        {"two label lines", [](CGrelmotCtrl& c) { c.SetLabelLines(2); AddPoints(c, 258, 1); }, Over},
        {"loaded", [](CGrelmotCtrl& c) {
             c.SetLowerBound(0);
             c.SetUpperBound(40);
             QList<double> v;
             QStringList l;
             for (int n = 0; n < 60; ++n) {
                 v.append(n % 11 == 0 ? 32767.0 : 20 + n % 17);
                 l.append(TimeText(1000 + n));
             }
             c.LoadPoints(v, v, l, 60);
         }, Over},
        {"resize", [&](CGrelmotCtrl&) { size = QSize(520, 260); }, Over},
        // Lines beyond the boxes of the unit and the newest value are cut off.
        {"unit over lines", [](CGrelmotCtrl& c) { c.SetUnit(u"m\ns\n-\n1\n."_s); }, Over},
        {"back to one line", [](CGrelmotCtrl& c) { c.SetUnit(u"mm"_s); AddPoints(c, 2000, 1); }, Over},
        // The newest value is cut off close to the scale; whichever way it
        // is painted, the same pixels.
        {"narrow", [&](CGrelmotCtrl&) { size = QSize(90, 120); }, Either},
        {"no room for the plot", [&](CGrelmotCtrl&) { size = QSize(60, 50); }, Over},
        {"back to size", [&](CGrelmotCtrl&) { size = QSize(780, 330); }, Over},
        {"cleared", [](CGrelmotCtrl& c) { c.ClearPoints(); }, Over},
        {"after clearing", [](CGrelmotCtrl& c) { AddPoints(c, 3000, 30, 4); }, Over},
        {"reset", [](CGrelmotCtrl& c) { c.Reset(); AddPoints(c, 4000, 5); }, Over},
    };

    CGrelmotCtrl kept(TestModule(u"grelmot"_s));
    CGrelmotCtrl whole(TestModule(u"grelmot"_s));
    whole.m_keepPicture = false;
    ChartSite keptSite(kept);
    ChartSite wholeSite(whole);
    for (const Step& step : steps) {
        step.change(kept);
        step.change(whole);
        const QImage expected = RenderControl(whole, size);
        QVERIFY2(RenderControl(kept, size) == expected, step.name);
        if (step.paints != Either)
            QVERIFY2(kept.Plot().PaintedOverPicture() == (step.paints == Over), step.name);
        QVERIFY(!whole.Plot().PaintedOverPicture());

        // The same on a widget, and with bounds away from the target's corner.
        keptSite.resize(size);
        wholeSite.resize(size);
        QVERIFY2(keptSite.grab().toImage() == wholeSite.grab().toImage(), step.name);
        QVERIFY2(RenderControlOffset(kept, size) == RenderControlOffset(whole, size), step.name);
    }

    // A scaled painter would not show the picture pixel for pixel: the whole chart is painted.
    QImage scaled(size * 2, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scaled);
    p.scale(2, 2);
    kept.OnDraw(&p, QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), size));
    QVERIFY(!kept.Plot().PaintedOverPicture());
}

CORVANE_TEST(TestCurveChart)
#include "tst_curvechart.moc"
