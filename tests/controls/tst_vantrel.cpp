/*
 * Tests the wind rose control and its chart. NormalizeRoseData scales a list into 17 slots, and
 * the tests cover the initial demonstration state and how InitializeWave leaves it. They also
 * check which PlotChart sizes are stored, the bottom-line text, vertex positions and fill on a
 * 300-pixel render, fill opacity, and the property sheet's apply and range check. Most checks read
 * single pixels from RenderControl output, so the coordinates depend on the 300 × 300 size used
 * throughout.
 */
#include "ControlsFixture.h"
#include "TestRegistry.h"

#include "controls/api/PropertySheetDlg.h"
#include "controls/vantrel/VantrelCtrl.h"
#include "controls/vantrel/VantrelPropPage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A row through the big title, beside the grid's "N" label.
bool TitleRowBlank(const QImage& image)
{
    // Scans x 105 to 194 on row 22 but skips 140 to 159, where the "N" label sits; any pixel there
    // that is not white counts as title text.
    for (int x = 105; x < 195; ++x) {
        if ((x < 140 || x >= 160) && QColor(image.pixel(x, 22)) != QColor(Qt::white))
            return false;
    }
    return true;
}

} // namespace

// The wind rose: normalisation, the demonstration state, plotting, the bottom
// line, the polygon's vertices and the property page.
class TestVantrel : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void demonstration();
    void plotChartSizes();
    void bottomLine();
    void verticesOnPicture();
    void transparency();
    void propertyPage();
    void propertyPageRefusesRange();
};

void TestVantrel::normalize_data()
{
    QTest::addColumn<QList<double>>("source");
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<double>>("expected"); // the first values; the rest of 17 is 0
    QTest::newRow("n = 1") << QList<double>{4} << 1 << QList<double>{1};
    // Each slot is divided by the largest of the first n values, so {1, 2, 4, 2} over 4 gives
    // 0.25, 0.5, 1, 0.5; with n = 2 the 8 in the next row is never read.
    QTest::newRow("n = 4") << QList<double>{1, 2, 4, 2} << 4 << QList<double>{0.25, 0.5, 1, 0.5};
    QTest::newRow("n counts, not the list") << QList<double>{1, 2, 8} << 2 << QList<double>{0.5, 1, 0};
    QTest::newRow("17th largest") << QList<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4} << 17
                                  << QList<double>{0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25,
                                                   0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 1};
    // A largest value of zero, or as close to zero as the next row, gives all zeros rather than a
    // division.
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << 3 << QList<double>{0, 0, 0};
    QTest::newRow("near zero") << QList<double>{0.0000005, 0.0000001} << 2 << QList<double>{0, 0};
    // The largest here is −2, so −2 and −4 become 1 and 2.
    QTest::newRow("negative largest divides") << QList<double>{-2, -4} << 2 << QList<double>{1, 2};
    QTest::newRow("NaN largest gives zeros") << QList<double>{qQNaN(), 2} << 2 << QList<double>{0, 0};
    // Only the two given values are read: the largest is 2, so they give 1 and 0.5, and the later
    // slots stay 0.
    QTest::newRow("n beyond the list reads no further") << QList<double>{2, 1} << 5 << QList<double>{1, 0.5, 0};
}

void TestVantrel::normalize()
{
    QFETCH(QList<double>, source);
    QFETCH(int, n);
    QFETCH(QList<double>, expected);
    const std::array<double, 17> out = NormalizeRoseData(source, n);
    // Slots beyond the expected list compare against 0, so every row checks all 17 outputs.
    for (int k = 0; k < 17; ++k)
        QCOMPARE(out[size_t(k)], k < expected.size() ? expected[k] : 0.0);
}

void TestVantrel::demonstration()
{
    CVantrelCtrl ctrl(TestModule(u"vantrel"_s));
    // A freshly built control starts in demonstration mode with its caption already set.
    QVERIFY(ctrl.InDemonstration());
    QCOMPARE(ctrl.Caption(), u"玫瑰图"_s);
    const QImage sample = RenderControl(ctrl, QSize(300, 300));
    // The demonstration render draws a title, so the scanned row is not blank.
    QVERIFY(!TitleRowBlank(sample));
    const CRoseChartStc& chart = ctrl.Chart();
    QCOMPARE(chart.m_values.size(), 17);
    QCOMPARE(chart.m_values[7], 1.0); // 120.5 is the largest sample
    // Slot 6 holds the sample 100, so it becomes 100 / 120.5, about 0.83.
    QCOMPARE(chart.m_values[6], 100.0 / 120.5);
    // The chart keeps its titles; the control's own values changed silently.
    QCOMPARE(chart.BottomLine(), u"月平均值: 10m/s"_s);
    QCOMPARE(ctrl.SmallTitle(), u"月平均:"_s);
    QCOMPARE(ctrl.Precision(), quint8(1));
    QCOMPARE(ctrl.MaxVal(), 21.0);
    // The next change copies them over.
    ctrl.SetTrans(96);
    // After the copy, the line shows the control's small title and precision 1 instead of the
    // chart's earlier text.
    QCOMPARE(chart.BottomLine(), u"月平均:10.4m/s"_s);

    // A plot during the demonstration is replaced by the samples at the next paint.
    ctrl.PlotChart({1, 1, 1, 1}, 4);
    RenderControl(ctrl, QSize(300, 300));
    QCOMPARE(chart.m_values[7], 1.0);
    // Slot 0 is back to the sample 12.3 over the same largest, so the plotted {1, 1, 1, 1} did not
    // survive the paint.
    QCOMPARE(chart.m_values[0], 12.3 / 120.5);

    ctrl.InitializeWave();
    QVERIFY(!ctrl.InDemonstration());
    const QImage bare = RenderControl(ctrl, QSize(300, 300));
    // After InitializeWave and a paint, the chart holds no values at all.
    QVERIFY(chart.m_values.isEmpty());
    // Bare grid: no polygon, no title at the top.
    QCOMPARE(QColor(bare.pixel(113, 175)), QColor(Qt::white));
    QVERIFY(TitleRowBlank(bare));
}

void TestVantrel::plotChartSizes()
{
    CVantrelCtrl ctrl(TestModule(u"vantrel"_s));
    // Called before the spy is attached, so anything ClearAllData emits is not counted.
    ctrl.ClearAllData();
    QSignalSpy repaint(&ctrl, &CVantrelCtrl::invalidated);
    QList<double> data(18, 2.0);
    // Counts of 0 and 18, and a count beyond the list's length, each return true, yet none stores
    // values or emits invalidated.
    QVERIFY(ctrl.PlotChart(data, 0));
    QVERIFY(ctrl.PlotChart(data, 18));
    QVERIFY(ctrl.PlotChart({1, 2}, 3)); // more than the caller gave
    QVERIFY(ctrl.Chart().m_values.isEmpty());
    QCOMPARE(repaint.size(), 0);
    QVERIFY(ctrl.PlotChart(data, 17));
    // Seventeen values of 2 each become 1, and exactly one invalidated signal follows.
    QCOMPARE(ctrl.Chart().m_values, QList<double>(17, 1.0));
    QCOMPARE(repaint.size(), 1);
}

void TestVantrel::bottomLine()
{
    CRoseChartStc chart;
    // With the default precision 10.4 prints as 10; with precision 1 it prints as 10.4; a
    // non-empty text replaces the whole line.
    chart.SetBottomValue(10.4, QString());
    QCOMPARE(chart.BottomLine(), u"月平均值: 10m/s"_s);
    chart.m_precision = 1;
    QCOMPARE(chart.BottomLine(), u"月平均值: 10.4m/s"_s);
    chart.SetBottomValue(10.4, u"无数据"_s);
    QCOMPARE(chart.BottomLine(), u"无数据"_s);
}

void TestVantrel::verticesOnPicture()
{
    CVantrelCtrl ctrl(TestModule(u"vantrel"_s));
    ctrl.InitializeWave();
    QVERIFY(ctrl.PlotChart({2, 4, 1, 4}, 4));
    const QImage image = RenderControl(ctrl, QSize(300, 300));
    // R = (300 - 60) / 2 = 120 around (150, 150): N 0.5, NNE 1, NE 0.25, ENE 1, the rest at the centre.
    const QPolygon v = ctrl.Chart().Vertices(0, 0, 300, 300);
    QCOMPARE(v.size(), 16);
    QCOMPARE(v[0], QPoint(150, 90));
    // NNE lies at 22.5° with the full radius 120: 150 + 120·sin 22.5° ≈ 195.9 and 150 − 120·cos
    // 22.5° ≈ 39.1 give (195, 39). The fractions are dropped, as for NE (171.2, 128.8) and ENE
    // (260.9, 104.1).
    QCOMPARE(v[1], QPoint(195, 39));
    QCOMPARE(v[2], QPoint(171, 128));
    QCOMPARE(v[3], QPoint(260, 104));
    // Slots 4 to 15 received no value, so those directions collapse to the centre.
    for (int i = 4; i < 16; ++i)
        QCOMPARE(v[i], QPoint(150, 150));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(RedNear(image, v[i], 1), qPrintable(QString::number(i)));
    // Inside the polygon the green fill shows; outside, the grid's white.
    const QColor inside(image.pixel(170, 85));
    // Inside the polygon the fill makes green clearly dominant over red.
    QVERIFY(inside.green() > inside.red() + 40);
    QCOMPARE(QColor(image.pixel(110, 210)), QColor(Qt::white));
    // A value that is no number sits at the centre.
    ctrl.Chart().m_values = {qQNaN(), qInf(), -qInf(), 1};
    const QPolygon odd = ctrl.Chart().Vertices(0, 0, 300, 300);
    QCOMPARE(odd[0], QPoint(150, 150));
    // Infinite ones are clamped before conversion, far outside, and still paint.
    QCOMPARE(odd[1], QPoint(10000000, -10000000));
    QCOMPARE(odd[2], QPoint(-10000000, 10000000));
    // Painting with these distant points still produces an image.
    QVERIFY(!RenderControl(ctrl, QSize(300, 300)).isNull());
    // No vertex reaches the outer circle when the 17th value is the largest.
    QVERIFY(ctrl.PlotChart({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 17));
    for (const QPoint& p : ctrl.Chart().Vertices(0, 0, 300, 300))
        QVERIFY(QLineF(p, QPointF(150, 150)).length() <= 61);
}

void TestVantrel::transparency()
{
    CVantrelCtrl ctrl(TestModule(u"vantrel"_s));
    ctrl.InitializeWave();
    ctrl.PlotChart({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 16);
    ctrl.SetFillColor(0x0000FF); // red as an RGB colour
    ctrl.SetTrans(255);
    QImage image = RenderControl(ctrl, QSize(300, 300));
    // At opacity 255 a point inside the polygon shows pure red; at 0 the white grid shows through
    // at the same point.
    QCOMPARE(QColor(image.pixel(113, 175)), QColor(255, 0, 0));
    ctrl.SetTrans(0);
    image = RenderControl(ctrl, QSize(300, 300));
    QCOMPARE(QColor(image.pixel(113, 175)), QColor(Qt::white));
}

void TestVantrel::propertyPage()
{
    CVantrelCtrl ctrl(TestModule(u"vantrel"_s));
    ctrl.SetBigTitle(u"风向玫瑰图"_s);
    ctrl.SetTrans(128);
    CVantrelPropPage page(TestModule(u"vantrel"_s));
    PropertySheetDlg sheet(TestModule(u"vantrel"_s), &page, &ctrl);
    VantrelPageWidget* w = page.Page();
    // Each edit is reached by its number: 204 holds the big title, 203 the transparency, 202 the
    // caption. The colour edit 201 is hidden, and a fresh sheet starts with Apply disabled.
    QCOMPARE(w->Edit(204)->text(), u"风向玫瑰图"_s);
    QCOMPARE(w->Edit(203)->text(), u"128"_s);
    QCOMPARE(w->Edit(202)->text(), u"玫瑰图"_s);
    QVERIFY(w->Edit(201)->isHidden());
    QVERIFY(!sheet.ApplyButton()->isEnabled());

    // Typing at the end of edit 206 appends x to the unit "m/s" and enables Apply.
    QTest::keyClick(w->Edit(206), Qt::Key_End);
    QTest::keyClicks(w->Edit(206), u"x"_s);
    QVERIFY(sheet.ApplyButton()->isEnabled());
    w->TakeColor(0x00FF0000); // blue as an RGB colour
    // The colour is written into the hidden edit as its decimal value.
    QCOMPARE(w->Edit(201)->text(), u"16711680"_s);
    w->Edit(209)->setText(u"25.5"_s);
    // Apply copies the unit, the colour and the max value from edit 209 to the control and its
    // chart, then disables Apply again.
    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    QCOMPARE(ctrl.Unit(), u"m/sx"_s);
    QCOMPARE(ctrl.FillColor(), 0x00FF0000);
    QCOMPARE(ctrl.MaxVal(), 25.5);
    QCOMPARE(ctrl.Chart().m_maxVal, 25.5);
    QVERIFY(!sheet.ApplyButton()->isEnabled());
}

void TestVantrel::propertyPageRefusesRange()
{
    CVantrelCtrl ctrl(TestModule(u"vantrel"_s));
    CVantrelPropPage page(TestModule(u"vantrel"_s));
    PropertySheetDlg sheet(TestModule(u"vantrel"_s), &page, &ctrl);
    // The test expects 300 in edit 207 to be refused: Apply returns false, the message mentions
    // 255, and Precision keeps 0.
    page.Page()->Edit(207)->setText(u"300"_s);
    QString message;
    // The handler is installed before Apply opens the modal box; it records the box's text and
    // closes it so Apply can return.
    OnNextModal(this, [&message](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            message = box->text();
        modal->close();
    });
    QVERIFY(!page.Apply());
    QVERIFY(message.contains(u"255"_s));
    QCOMPARE(ctrl.Precision(), quint8(0));
}

CORVANE_TEST(TestVantrel)
#include "tst_vantrel.moc"
