/*
 * Tests the look widgets by grabbing them into images and sampling pixels: the button's gradient
 * faces, its hover state and disabled text colour, a splitter whose bar stays put unless allowed
 * to move, the tab bar's colours per tab state and the property sheet's defaults. Darkest finds
 * the darkest pixel of an area, so caption colour is checked without knowing where glyphs land,
 * and Near lets a gradient sample differ slightly from its end colour.
 */
#include "TestRegistry.h"

#include "ui/MyPropertyPage.h"
#include "ui/MyPropertySheet.h"
#include "ui/MySplitterWnd.h"
#include "ui/MyTabCtrl.h"
#include "ui/Office2003Button.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starts from white and takes a pixel only when its qGray is strictly lower, so ties keep the
// first found in row order and an area with nothing darker than white gives white.
QColor Darkest(const QImage& image, const QRect& area)
{
    QColor darkest(Qt::white);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qGray(c.rgb()) < qGray(darkest.rgb()))
                darkest = c;
        }
    }
    return darkest;
}

bool Near(const QColor& a, const QColor& b)
{
    // Alpha is ignored; each of red, green and blue may differ by up to 3.
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

// The button, the splitter, the tabs and the property sheet of the look.
class TestLookWidgets : public QObject
{
    Q_OBJECT

private slots:
    void disabledTextColour_data();
    void disabledTextColour();
    void buttonFaces();
    void buttonHover();
    void splitterStaysPut();
    void tabColours();
    void propertySheet();
};

// The expected values fit each channel moving halfway to 128, rounded down: (215 + 128) / 2 = 171
// and (207 + 128) / 2 = 167 for the host colours, 255 gives 191, 0 gives 64 and 128 stays.
void TestLookWidgets::disabledTextColour_data()
{
    QTest::addColumn<QColor>("bottomRight");
    QTest::addColumn<QColor>("disabled");
    QTest::newRow("host colours") << QColor(215, 214, 207) << QColor(171, 171, 167);
    QTest::newRow("odd distances round down") << QColor(255, 0, 128) << QColor(191, 64, 128);
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(64, 64, 64);
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(191, 191, 191);
}

void TestLookWidgets::disabledTextColour()
{
    QFETCH(QColor, bottomRight);
    QFETCH(QColor, disabled);
    COffice2003Button button;
    button.SetGradientColors(Qt::white, Qt::white, Qt::gray, bottomRight);
    QCOMPARE(button.DisabledTextColor(), disabled);
}

void TestLookWidgets::buttonFaces()
{
    COffice2003Button button(u"Login"_s);
    // A default button already uses the host colours of the first data row, so its disabled text
    // colour is that row's result.
    QCOMPARE(button.DisabledTextColor(), QColor(171, 171, 167));   // the host's colours
    button.resize(90, 30);
    QImage face = button.grab().toImage();
    QCOMPARE(face.pixelColor(0, 0), QColor(0, 0, 128));
    QVERIFY(Near(face.pixelColor(2, 1), QColor(245, 244, 242)));
    QVERIFY(Near(face.pixelColor(2, 28), QColor(215, 214, 207)));
    // The darkest pixel in the middle of the face is the caption, black while enabled and the
    // disabled colour once disabled.
    QCOMPARE(Darkest(face, QRect(10, 5, 70, 20)), QColor(0, 0, 0));

    button.setEnabled(false);
    face = button.grab().toImage();
    QCOMPARE(Darkest(face, QRect(10, 5, 70, 20)), QColor(171, 171, 167));

    button.setEnabled(true);
    button.setDown(true);
    face = button.grab().toImage();
    QVERIFY(Near(face.pixelColor(2, 1), QColor(254, 144, 77)));
    QVERIFY(Near(face.pixelColor(2, 28), QColor(254, 201, 133)));

    // Four different corners: each corner pixel has its own colour.
    COffice2003Button corners;
    // Given as top-left red, top-right green, bottom-left blue and bottom-right yellow, matching
    // the corners sampled below one pixel inside the 40 by 20 frame.
    corners.SetGradientColors(QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0));
    corners.resize(40, 20);
    const QImage shaded = corners.grab().toImage();
    QVERIFY(shaded.pixelColor(1, 1).red() > 220);   // next to the red corner, inside the frame
    QVERIFY(shaded.pixelColor(38, 1).green() > 220);
    QVERIFY(shaded.pixelColor(1, 18).blue() > 200);
    QVERIFY(shaded.pixelColor(38, 18).red() > 220 && shaded.pixelColor(38, 18).green() > 220);
}

void TestLookWidgets::buttonHover()
{
    COffice2003Button button(u"OK"_s);
    button.resize(80, 26);
    // The enter event goes straight to the button, so hover is tested with no real pointer; the
    // leave event must clear it again.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    QVERIFY(button.IsHover());
    QVERIFY(Near(button.grab().toImage().pixelColor(2, 1), QColor(255, 240, 197)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QVERIFY(!button.IsHover());
}

void TestLookWidgets::splitterStaysPut()
{
    CMySplitterWnd splitter(Qt::Horizontal);
    splitter.addWidget(new QLabel(u"tree"_s));
    splitter.addWidget(new QLabel(u"tabs"_s));
    splitter.resize(400, 200);
    splitter.setSizes({100, 294});
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    // A new splitter is fixed: the 80-pixel drag on its handle below must leave the sizes exactly
    // as they were.
    QVERIFY(!splitter.IsMovable());
    QSplitterHandle* handle = splitter.handle(1);
    QVERIFY(!handle->testAttribute(Qt::WA_SetCursor));   // no resize cursor over the bar
    const QList<int> before = splitter.sizes();
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle + QPoint(80, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(80, 0));
    QCOMPARE(splitter.sizes(), before);

    splitter.SetMovable(true);
    // Allowing movement gives the handle the horizontal split cursor; forbidding it again drops
    // the cursor attribute instead of keeping the last cursor.
    QCOMPARE(handle->cursor().shape(), Qt::SplitHCursor);
    splitter.SetMovable(false);
    QVERIFY(!handle->testAttribute(Qt::WA_SetCursor));
}

void TestLookWidgets::tabColours()
{
    QTabWidget tabs;
    auto* bar = new CMyTabCtrl;
    // setTabBar is protected in QTabWidget; this local subclass only makes it public and adds no
    // members, so the cast below reaches it.
    struct Tabs : QTabWidget
    {
        using QTabWidget::setTabBar;
    };
    static_cast<Tabs*>(&tabs)->setTabBar(bar);
    tabs.addTab(new QWidget, u"First"_s);
    tabs.addTab(new QWidget, u"Second"_s);
    tabs.addTab(new QWidget, u"Third"_s);
    tabs.setTabEnabled(2, false);
    bar->SetColors(QColor(236, 233, 216), QColor(200, 187, 255), Qt::black);
    tabs.resize(400, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    const QImage image = bar->grab().toImage();
    const auto inside = [&](int i) { return image.pixelColor(bar->tabRect(i).left() + 3, bar->tabRect(i).bottom() - 2); };
    // Tab 0 is current and shows the selected colour, tab 1 the background, and disabled tab 2 a
    // green that SetColors was not given.
    QCOMPARE(inside(0), QColor(200, 187, 255));
    QCOMPARE(inside(1), QColor(236, 233, 216));
    QCOMPARE(inside(2), QColor(0, 255, 0));
}

void TestLookWidgets::propertySheet()
{
    CMyPropertySheet sheet(u"Device"_s);
    sheet.AddPage(new CMyPropertyPage, u"Device"_s);
    sheet.AddPage(new CMyPropertyPage, u"Communication"_s);
    QCOMPARE(sheet.GetPageCount(), 2);
    QCOMPARE(sheet.GetTabControl()->m_crSelected, QColor(200, 187, 255));
    QCOMPARE(sheet.GetTabControl()->m_crBackground, QColor(236, 233, 216));
    CMyPropertyPage alone;
    alone.resize(100, 60);
    QCOMPARE(alone.grab().toImage().pixelColor(50, 30), QColor(255, 255, 255));
    alone.SetPageColor(QColor(230, 240, 255));
    QCOMPARE(alone.grab().toImage().pixelColor(50, 30), QColor(230, 240, 255));
}

CORVANE_TEST(TestLookWidgets)
#include "tst_lookwidgets.moc"
