#include "TestRegistry.h"

#include "ui/NoticeLayer.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// A notice as the program makes them: a tool window above the others.
std::unique_ptr<QWidget> Notice()
{
    auto notice = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    notice->resize(200, 100);
    return notice;
}

// On top for the widget and for the window system alike.
bool OnTop(QWidget* notice)
{
    const bool widget = notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool window = !notice->windowHandle() || notice->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    return widget && window;
}

} // namespace

// Where the notices go while the operator works in the program's windows.
class TestNoticeLayer : public QObject
{
    Q_OBJECT

private slots:
    void beneathTheWindowTheOperatorWorksIn();
    void asideWhileAModalWindowWaits();
};

void TestNoticeLayer::beneathTheWindowTheOperatorWorksIn()
{
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    NoticeLayer layer;
    const auto notice = Notice();
    layer.Show(notice.get());
    QVERIFY(notice->isVisible());
    QCOMPARE(layer.CurrentPlace(), NoticeLayer::Place::OnTop);
    QVERIFY(OnTop(notice.get()));

    // A settings window of the main window, worked in: the notice stays in
    // sight but beneath it, in the same window as before.
    QDialog settings(&main);
    settings.show();
    settings.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::Beneath);
    QVERIFY(notice->isVisible());
    QVERIFY(!OnTop(notice.get()));
    const QWindow* window = notice->windowHandle();
    // A second notice shown meanwhile goes beneath too.
    const auto later = Notice();
    layer.Show(later.get());
    QVERIFY(later->isVisible());
    QVERIFY(!OnTop(later.get()));

    // Back in the main window, or in another program: above everything again.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::OnTop);
    QVERIFY(OnTop(notice.get()) && OnTop(later.get()));
    QCOMPARE(notice->windowHandle(), window);
    settings.activateWindow();
    QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::Beneath);
    settings.hide();
    QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::OnTop);
    QVERIFY(notice->isVisible() && OnTop(notice.get()));
}

void TestNoticeLayer::asideWhileAModalWindowWaits()
{
    QMainWindow main;
    main.show();
    NoticeLayer layer;
    const auto panel = Notice();
    const auto popup = Notice();
    const auto closedByItsBox = Notice();
    layer.Show(panel.get());
    layer.Show(closedByItsBox.get());

    QDialog sheet(&main);
    bool hiddenWhileOpen = false;
    QTimer::singleShot(0, &sheet, [&] {
        const auto close = qScopeGuard([&] { sheet.reject(); });
        QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::Aside);
        // Nothing but the modal window takes a click: the notices are out of the way.
        hiddenWhileOpen = !panel->isVisible() && !closedByItsBox->isVisible();
        // Shown while it waits, a notice comes when it closes.
        layer.Show(popup.get());
        QVERIFY(!popup->isVisible());
        QVERIFY(layer.Wanted(popup.get()));
        // One closed meanwhile stays closed.
        layer.Hide(closedByItsBox.get());
    });
    sheet.exec();
    QVERIFY(hiddenWhileOpen);
    // A notice shown the moment the window closed brings the others back too.
    const auto next = Notice();
    layer.Show(next.get());
    QVERIFY(next->isVisible() && OnTop(next.get()));
    QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::OnTop);
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(OnTop(panel.get()));
    QVERIFY(popup->isVisible() && OnTop(popup.get()));
    QVERIFY(!closedByItsBox->isVisible());

    // A notice that hides itself (its close box) is no longer the layer's to show.
    panel->hide();
    QVERIFY(!layer.Wanted(panel.get()));
    QDialog message(&main);
    QTimer::singleShot(0, &message, [&] { message.reject(); });
    message.exec();
    QTRY_COMPARE(layer.CurrentPlace(), NoticeLayer::Place::OnTop);
    QVERIFY(!panel->isVisible());
    QVERIFY(popup->isVisible());
}

CORVANE_TEST(TestNoticeLayer)
#include "tst_noticelayer.moc"
