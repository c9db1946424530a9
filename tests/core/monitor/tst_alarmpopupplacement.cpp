#include "TestRegistry.h"

#include "core/monitor/AlarmPopupPlacement.h"

#include <QTest>

using Scene = AlarmPopupPlacement::Scene;

Q_DECLARE_METATYPE(QList<QRect>)

namespace {

const QSize kPopup(280, 112);

// 1920 × 1080 with a taskbar of 40 along the bottom; the main window fills
// it, its status bar 22 high. The panel stands above the status bar.
const QRect kWide(0, 0, 1920, 1040);
const QPoint kWideCorner(1920, 1018);
const QRect kWidePanel(1588, 736, 330, 280);

// 1024 × 700 without a taskbar.
const QRect kSmall(0, 0, 1024, 700);
const QPoint kSmallCorner(1024, 678);
const QRect kSmallPanel(692, 400, 330, 276);

} // namespace

// Where an alarm pop-up goes: at its corner unless the monitoring panel or
// another station's pop-up lies there, then beside or above them; never under
// the panel, and on a full screen never on another's close mark.
class TestAlarmPopupPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
    void everyStationCanBeSeenAndClosed_data();
    void everyStationCanBeSeenAndClosed();
};

void TestAlarmPopupPlacement::placed_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QList<QRect>>("others");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("nothing there: at the corner") << kWide << kWideCorner << QRect() << QList<QRect>{}
                                                  << QPoint(1640, 906);
    // 286 pixels above beats 336 to the left.
    QTest::newRow("the panel at the corner: above it") << kWide << kWideCorner << kWidePanel << QList<QRect>{}
                                                       << QPoint(1640, 620);
    QTest::newRow("the panel and a station above it: beside the panel")
        << kWide << kWideCorner << kWidePanel << QList<QRect>{QRect(QPoint(1640, 620), kPopup)} << QPoint(1304, 906);
    QTest::newRow("the panel and two stations: above the first")
        << kWide << kWideCorner << kWidePanel
        << QList<QRect>{QRect(QPoint(1640, 620), kPopup), QRect(QPoint(1304, 906), kPopup)} << QPoint(1640, 504);
    QTest::newRow("a station at the corner: above it")
        << kWide << kWideCorner << QRect() << QList<QRect>{QRect(QPoint(1640, 906), kPopup)} << QPoint(1640, 790);
    QTest::newRow("a panel too tall for anything above: beside it")
        << kSmall << kSmallCorner << QRect(692, 100, 330, 576) << QList<QRect>{} << QPoint(408, 566);
    QTest::newRow("the panel at 1024: above it") << kSmall << kSmallCorner << kSmallPanel << QList<QRect>{}
                                                 << QPoint(744, 284);
    QTest::newRow("a main window reaching past the screen: on the screen")
        << kSmall << QPoint(1300, 900) << QRect() << QList<QRect>{} << QPoint(744, 588);
    QTest::newRow("a panel dragged away from the corner: the corner")
        << kSmall << kSmallCorner << QRect(10, 10, 330, 276) << QList<QRect>{} << QPoint(744, 566);
    QTest::newRow("a pop-up dragged beside the corner: above it")
        << kSmall << kSmallCorner << QRect() << QList<QRect>{QRect(QPoint(600, 566), kPopup)} << QPoint(744, 450);
}

void TestAlarmPopupPlacement::placed()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, corner);
    QFETCH(QRect, panel);
    QFETCH(QList<QRect>, others);
    QFETCH(QPoint, expected);
    const QPoint at = AlarmPopupPlacement::Place(Scene{available, corner, panel, others}, kPopup);
    QCOMPARE(at, expected);
    QVERIFY(AlarmPopupPlacement::ClearOfPanel(QRect(at, kPopup), panel));
}

void TestAlarmPopupPlacement::everyStationCanBeSeenAndClosed_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("apart");   // how many of them find a place of their own

    QTest::newRow("1024 with the panel") << kSmall << kSmallCorner << kSmallPanel << 40 << 13;
    QTest::newRow("1920 with the panel") << kWide << kWideCorner << kWidePanel << 60 << 46;
    QTest::newRow("1024 without the panel") << kSmall << kSmallCorner << QRect() << 40 << 15;
}

// Station after station comes into alarm: each pop-up lies within the
// screen and clear of the panel; as long as there is room none touches
// another, and beyond it none lies on the close mark of one shown before.
void TestAlarmPopupPlacement::everyStationCanBeSeenAndClosed()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, corner);
    QFETCH(QRect, panel);
    QFETCH(int, stations);
    QFETCH(int, apart);
    QList<QRect> shown;
    int alone = 0;
    for (int i = 0; i < stations; ++i) {
        const QRect popup(AlarmPopupPlacement::Place(Scene{available, corner, panel, shown}, kPopup), kPopup);
        QVERIFY2(available.contains(popup), qPrintable(QString::number(i)));
        QVERIFY2(AlarmPopupPlacement::ClearOfPanel(popup, panel), qPrintable(QString::number(i)));
        bool touches = false;
        for (const QRect& before : shown) {
            QVERIFY2(!popup.intersects(AlarmPopupPlacement::CloseMark(before)), qPrintable(QString::number(i)));
            touches = touches || popup.intersects(before);
        }
        if (!touches) {
            QCOMPARE(alone, i);   // the free places are taken first
            ++alone;
        }
        shown.append(popup);
    }
    QCOMPARE(alone, apart);
}

CORVANE_TEST(TestAlarmPopupPlacement)
#include "tst_alarmpopupplacement.moc"
