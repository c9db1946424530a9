/*
 * Checks GuiMessageBox through the ShowMessage and PostMessageBox calls it serves. ShowMessage is
 * expected to block in a modal box and return the pressed button's id, also when called from a
 * worker thread. Its buttons, default, icon and caption follow the MB_ flags and the session
 * language. PostMessageBox is expected to return at once, leaving a non-modal box on the GUI
 * thread. BoxWatcher reaches boxes that a blocking call holds in its own loop, and cleanup deletes
 * any box left over before the next test.
 */
#include "TestRegistry.h"
#include "core/common/CommonIds.h"

#include "ui/GuiMessageBox.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The first visible message box among the top-level widgets, or null.
QMessageBox* VisibleBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        // Texts must match exactly, mnemonic ampersands included.
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Runs the action on the first message box that shows up, from inside whatever
// event loop is running then (a modal box's own loop included).
class BoxWatcher
{
public:
    explicit BoxWatcher(std::function<void(QMessageBox*)> action) : m_action(std::move(action))
    {
        // A timer is served by whatever event loop runs on its thread, so it fires inside a modal
        // box's nested loop while ShowMessage has not yet returned.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QMessageBox* box = VisibleBox()) {
                // Stopped before the action so the action runs once, on the first box only.
                m_timer.stop();
                m_seen = true;
                m_action(box);
            }
        });
        // Polls every 5 ms.
        m_timer.start(5);
    }
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    std::function<void(QMessageBox*)> m_action;
    bool m_seen = false;
};

} // namespace

class TestGuiMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void buttons_data();
    void buttons();
    void fromWorkerThread();
    void postDoesNotBlock();
    void postFromWorkerThread();
    void wideEnoughForItsCaption_data();
    void wideEnoughForItsCaption();

private:
    // Held for the whole run so every test's calls have a handler.
    std::unique_ptr<GuiMessageBox> m_handler;
};

void TestGuiMessageBox::initTestCase()
{
    m_handler = std::make_unique<GuiMessageBox>();
}

void TestGuiMessageBox::cleanupTestCase()
{
    m_handler.reset();
}

void TestGuiMessageBox::cleanup()
{
    // Language 0 is the Chinese one, as the data rows show; resetting it keeps one test's language
    // from reaching the next.
    Session::Set(Session::WithLanguage(0));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Posted boxes stay open after their test; deleting them keeps VisibleBox from finding a
        // stale one.
        if (qobject_cast<QMessageBox*>(widget))
            delete widget;
    }
}

void TestGuiMessageBox::buttons_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("press");   // empty: the Escape key
    QTest::addColumn<int>("result");

    QTest::newRow("OK") << 1 << MB_OK << QStringList{u"OK"_s} << u"OK"_s << int(QMessageBox::NoIcon)
                        << u"OK"_s << IDOK;
    // Escape on a box with only OK still yields IDOK, while on OK/Cancel it yields IDCANCEL.
    QTest::newRow("OK, Escape") << 1 << MB_OK << QStringList{u"OK"_s} << u"OK"_s << int(QMessageBox::NoIcon)
                                << QString() << IDOK;
    // MB_DEFBUTTON2 makes the second button the default, but the click on OK decides the result.
    QTest::newRow("OK/Cancel warning, second default")
        << 1 << (MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) << QStringList{u"OK"_s, u"Cancel"_s} << u"Cancel"_s
        << int(QMessageBox::Warning) << u"OK"_s << IDOK;
    QTest::newRow("OK/Cancel, Escape") << 1 << MB_OKCANCEL << QStringList{u"OK"_s, u"Cancel"_s} << u"OK"_s
                                       << int(QMessageBox::NoIcon) << QString() << IDCANCEL;
    // Language 0 gives the Chinese captions with their mnemonics.
    QTest::newRow("Yes/No question, Chinese")
        << 0 << (MB_YESNO | MB_ICONQUESTION) << QStringList{u"是(&Y)"_s, u"否(&N)"_s} << u"是(&Y)"_s
        << int(QMessageBox::Question) << u"否(&N)"_s << IDNO;
    QTest::newRow("Yes/No/Cancel information, third default")
        << 1 << (MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3)
        << QStringList{u"&Yes"_s, u"&No"_s, u"Cancel"_s} << u"Cancel"_s << int(QMessageBox::Information)
        << u"&Yes"_s << IDYES;
    QTest::newRow("Abort/Retry/Ignore error, second default")
        << 1 << (MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2)
        << QStringList{u"&Abort"_s, u"&Retry"_s, u"&Ignore"_s} << u"&Retry"_s << int(QMessageBox::Critical)
        << u"&Ignore"_s << IDIGNORE;
    QTest::newRow("Abort/Retry/Ignore, abort") << 1 << MB_ABORTRETRYIGNORE
        << QStringList{u"&Abort"_s, u"&Retry"_s, u"&Ignore"_s} << u"&Abort"_s << int(QMessageBox::NoIcon)
        << u"&Abort"_s << IDABORT;
    QTest::newRow("Retry/Cancel, Chinese") << 0 << (MB_RETRYCANCEL | MB_ICONERROR)
        << QStringList{u"重试(&R)"_s, u"取消"_s} << u"重试(&R)"_s << int(QMessageBox::Critical)
        << u"重试(&R)"_s << IDRETRY;
    QTest::newRow("OK/Cancel, Chinese cancel") << 0 << MB_OKCANCEL << QStringList{u"确定"_s, u"取消"_s}
        << u"确定"_s << int(QMessageBox::NoIcon) << u"取消"_s << IDCANCEL;
}

void TestGuiMessageBox::buttons()
{
    QFETCH(int, language);
    QFETCH(unsigned, type);
    QFETCH(QStringList, texts);
    QFETCH(QString, defaultText);
    QFETCH(int, icon);
    QFETCH(QString, press);
    QFETCH(int, result);
    const Session::Scope session(Session::WithLanguage(language));

    QStringList shownTexts;
    QString shownDefault;
    QString caption;
    QString text;
    int shownIcon = -1;
    bool modal = false;
    BoxWatcher watcher([&](QMessageBox* box) {
        for (const QString& expected : texts) {
            if (QAbstractButton* button = ButtonWithText(box, expected))
                shownTexts.append(button->text());
        }
        // A box with more buttons than expected adds a marker, so the comparison fails.
        if (box->buttons().size() != texts.size())
            shownTexts.append(u"<extra buttons>"_s);
        shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        shownIcon = int(box->icon());
        caption = box->windowTitle();
        text = box->text();
        modal = QApplication::activeModalWidget() == box;
        if (press.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else if (QAbstractButton* button = ButtonWithText(box, press))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->done(0);
    });
    const int id = ShowMessage(u"Save finished!"_s, QString(), type);
    // ShowMessage returns only after the box closed, so seen shows the action ran inside its loop.
    QVERIFY(watcher.seen());
    QCOMPARE(shownTexts, texts);
    QCOMPARE(shownDefault, defaultText);
    QCOMPARE(shownIcon, icon);
    // With no caption given, the title is the prompt string of the session language.
    QCOMPARE(caption, LoadResString(CommonIds::kStrPrompt, language));
    QCOMPARE(text, u"Save finished!"_s);
    QVERIFY(modal);
    QCOMPARE(id, result);
}

void TestGuiMessageBox::fromWorkerThread()
{
    Session::Set(Session::WithLanguage(1));
    // Atomics, because the worker thread writes what the test thread reads.
    std::atomic<bool> shownOnGuiThread{false};
    BoxWatcher watcher([&](QMessageBox* box) {
        shownOnGuiThread = QThread::currentThread() == qApp->thread() && box->thread() == qApp->thread();
        QTest::mouseClick(ButtonWithText(box, u"&No"_s), Qt::LeftButton);
    });
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::atomic<bool> callerWasWorker{false};
    std::thread worker([&] {
        callerWasWorker = QThread::currentThread() != qApp->thread();
        result = ShowMessage(u"Delete the station?"_s, u"Corvane"_s, MB_YESNO | MB_ICONQUESTION);
        done = true;
    });
    // The test thread keeps its event loop turning while it waits, so the box can be shown and
    // clicked on the GUI thread while the worker is blocked; the wait gives up after 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    QVERIFY(callerWasWorker);
    QVERIFY(watcher.seen());
    QVERIFY(shownOnGuiThread);
    QCOMPARE(result.load(), IDNO);
}

void TestGuiMessageBox::postDoesNotBlock()
{
    Session::Set(Session::WithLanguage(1));
    PostMessageBox(u"Disconnected from the server"_s, QString(), MB_OK | MB_ICONINFORMATION);
    QPointer<QMessageBox> box = VisibleBox();
    QVERIFY(box);
    // PostMessageBox has already returned while the box is open, and the box is neither modal nor
    // the active modal widget.
    QVERIFY(!box->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // An empty caption becomes "Prompt" in English.
    QCOMPARE(box->windowTitle(), u"Prompt"_s);
    QCOMPARE(box->icon(), QMessageBox::Information);
    QTest::mouseClick(ButtonWithText(box, u"OK"_s), Qt::LeftButton);
    // The box is deleted once closed, which the QPointer sees as null.
    QTRY_VERIFY(box.isNull());
}

void TestGuiMessageBox::postFromWorkerThread()
{
    std::thread worker([] { PostMessageBox(u"from a channel"_s, u"cap"_s, MB_OK); });
    worker.join();
    // The box appears only after the test thread's loop handles the post, hence the QTRY wait.
    QTRY_VERIFY(VisibleBox() != nullptr);
    QCOMPARE(VisibleBox()->text(), u"from a channel"_s);
    // The box lives on the GUI thread, not on the worker that posted it.
    QCOMPARE(VisibleBox()->thread(), qApp->thread());
}

CORVANE_TEST(TestGuiMessageBox)
#include "tst_guimessagebox.moc"

void TestGuiMessageBox::wideEnoughForItsCaption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("short text") << u"保存完毕!"_s << u"提示"_s;
    // A short text with a short caption, and a two-letter text with a long caption.
    QTest::newRow("long caption") << u"OK"_s << u"CCurDataFormView::SetWebDBConn"_s;
}

// A window manager writes the caption in the frame beside its own buttons: a
// box only as wide as a short text leaves it no room, and the caption is gone.
void TestGuiMessageBox::wideEnoughForItsCaption()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    PostMessageBox(text, caption, MB_OK);
    QPointer<QMessageBox> box = VisibleBox();
    QVERIFY(box);
    QFont bold = box->font();
    bold.setBold(true);
    // Room the test allows for the frame's own buttons: five title-bar heights.
    const int frameButtons = 5 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The box must fit the caption in a bold font plus that room.
    QVERIFY2(box->width() >= QFontMetrics(bold).horizontalAdvance(caption) + frameButtons,
             qPrintable(u"%1 px wide"_s.arg(box->width())));
}
