/*
 * Tests ScreenFit: HasRoom tells from a screen's available rectangle whether a window of a given
 * size fits with its frame, and SizeWindow either gives a dialog its usual size, never below its
 * layout's minimum, or maximises it. The window cases run on the offscreen screen and check the
 * state SizeWindow sets and the geometry after showing, and for a maximised dialog after restoring
 * it too.
 */
#include "TestRegistry.h"

#include "ui/ScreenFit.h"

#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

// Where a window opens: at its usual size where its screen has room for it
// and a frame, else maximised; never below its minimum.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void roomOnTheScreen_data();
    void roomOnTheScreen();
    void windowOnItsScreen_data();
    void windowOnItsScreen();
};

void TestScreenFit::roomOnTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("room");
    const QRect small(0, 0, 1024, 700);
    const QRect large(0, 0, 1920, 1080);
    QTest::newRow("statistics on 1024") << small << QSize(1000, 600) << true;
    QTest::newRow("wind rose on 1024") << small << QSize(1060, 640) << false;
    QTest::newRow("too tall for a title bar") << small << QSize(980, 660) << false;
    // On 1024 by 700, 1008 by 652 still fits, leaving 16 across and 48 down, while 980 by 660
    // leaves only 40 down and fails.
    QTest::newRow("just room") << small << QSize(1008, 652) << true;
    QTest::newRow("wind rose on 1920") << large << QSize(1060, 640) << true;
    // The available area starts below a panel; its 668 height leaves the same 48 down above a
    // 620-tall window.
    QTest::newRow("below a panel") << QRect(0, 32, 1024, 668) << QSize(980, 620) << true;
}

void TestScreenFit::roomOnTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QFETCH(bool, room);
    QCOMPARE(ScreenFit::HasRoom(available, size), room);
}

void TestScreenFit::windowOnItsScreen_data()
{
    QTest::addColumn<QSize>("usual");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<bool>("maximised");
    // The offscreen screen is 800 × 600.
    QTest::newRow("room") << QSize(500, 300) << QSize(100, 100) << false;
    QTest::newRow("too wide") << QSize(1060, 640) << QSize(100, 100) << true;
    // A 400 by 250 minimum fits the 800 by 600 screen, so the dialog is not maximised but grows to
    // its minimum size hint.
    QTest::newRow("usual below its minimum") << QSize(300, 200) << QSize(400, 250) << false;
    QTest::newRow("minimum too wide") << QSize(300, 200) << QSize(900, 250) << true;
}

void TestScreenFit::windowOnItsScreen()
{
    QFETCH(QSize, usual);
    QFETCH(QSize, minimum);
    QFETCH(bool, maximised);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    auto* content = new QWidget;
    content->setMinimumSize(minimum);
    (new QVBoxLayout(&dialog))->addWidget(content);
    ScreenFit::SizeWindow(&dialog, usual);
    QCOMPARE(bool(dialog.windowState() & Qt::WindowMaximized), maximised);
    const QRect room = owner.screen()->availableGeometry();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (!maximised) {
        QCOMPARE(dialog.size(), usual.expandedTo(dialog.minimumSizeHint()));
        return;
    }
    // A minimum wider than the screen cannot stay inside it, so containment is checked only when
    // the minimum fits.
    if (minimum.width() <= room.width())
        QVERIFY(room.contains(dialog.frameGeometry()));
    // Restored, it takes the room the screen has, and no less than it needs.
    dialog.setWindowState(Qt::WindowNoState);
    const QSize needs = dialog.minimumSizeHint();
    const int widest = std::max(room.width() - ScreenFit::kFrameWidth, needs.width());
    // Polled because the restored size may take effect later; the width may not pass the screen
    // width less the frame unless the content needs more.
    QTRY_VERIFY2(dialog.width() <= widest && dialog.width() >= needs.width(), qPrintable(QString::number(dialog.width())));
}

CORVANE_TEST(TestScreenFit)
#include "tst_screenfit.moc"
