/*
 * Checks ShowMessage and PostMessageBox through RecordingMessageBox, which, while it lives,
 * captures each box with its text, caption, type and posted flag and answers with the button it
 * was given. Without a recorder, ShowMessage answers with the default button that
 * MessageBoxButtonIds and the MB_DEFBUTTON flags select. The session language decides the caption
 * used when none is given, and cleanup puts language 0 back after every slot.
 */
#include "RecordingMessageBox.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/MessageBox.h"
#include "core/common/MessageBoxButtons.h"
#include "core/common/ResStrings.h"

#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void emptyCaption_data();
    void emptyCaption();
    void recordsAndAnswers();
    void headlessDefault_data();
    void headlessDefault();
    void handlersNest();
};

void TestMessageBox::cleanup()
{
    // Runs after each slot, so every slot starts from language 0.
    Session::Set(Session::WithLanguage(0));
}

void TestMessageBox::emptyCaption_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    // An empty caption is replaced by the prompt title of the session language, for shown and
    // posted boxes alike.
    QTest::newRow("Chinese") << 0 << u"提示"_s;
    QTest::newRow("English") << 1 << u"Prompt"_s;
}

void TestMessageBox::emptyCaption()
{
    QFETCH(int, language);
    QFETCH(QString, caption);
    const Session::Scope session(Session::WithLanguage(language));
    RecordingMessageBox boxes;
    ShowMessage(u"Save finished!"_s, QString(), MB_OK);
    PostMessageBox(u"Disconnected"_s, QString(), MB_OK | MB_ICONINFORMATION);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes()[0].caption, caption);
    QCOMPARE(boxes.boxes()[1].caption, caption);
}

void TestMessageBox::recordsAndAnswers()
{
    // The recorder answers IDNO until setAnswer changes it, and a call made from a worker thread
    // is recorded and answered too.
    RecordingMessageBox boxes(IDNO);
    QCOMPARE(ShowMessage(u"Delete?"_s, u"CMainFrame::ConnectDB"_s, MB_YESNO | MB_ICONQUESTION), IDNO);
    boxes.setAnswer(IDYES);
    // From another thread too.
    int answer = 0;
    std::thread worker([&] { answer = ShowMessage(u"again"_s, QString(), MB_YESNO); });
    worker.join();
    QCOMPARE(answer, IDYES);
    PostMessageBox(u"posted"_s, u"cap"_s, MB_OK);

    const auto list = boxes.boxes();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].text, u"Delete?"_s);
    QCOMPARE(list[0].caption, u"CMainFrame::ConnectDB"_s);
    QCOMPARE(list[0].type, MB_YESNO | MB_ICONQUESTION);
    QVERIFY(!list[0].posted);
    // Only the PostMessageBox call is flagged as posted, and last() is the most recent box.
    QVERIFY(list[2].posted);
    QCOMPARE(boxes.last().text, u"posted"_s);
}

void TestMessageBox::headlessDefault_data()
{
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("answer");
    // Without a recorder the answer is the button picked by MB_DEFBUTTONn, or the first button
    // when n is past the last one; an unrecognised button code is treated as OK alone.
    QTest::newRow("OK") << MB_OK << QList<int>{IDOK} << IDOK;
    QTest::newRow("OK, second default (none)") << (MB_OK | MB_DEFBUTTON2) << QList<int>{IDOK} << IDOK;
    QTest::newRow("OK/Cancel") << (MB_OKCANCEL | MB_ICONWARNING) << QList<int>{IDOK, IDCANCEL} << IDOK;
    QTest::newRow("OK/Cancel, second") << (MB_OKCANCEL | MB_DEFBUTTON2) << QList<int>{IDOK, IDCANCEL} << IDCANCEL;
    QTest::newRow("Abort/Retry/Ignore, third")
        << (MB_ABORTRETRYIGNORE | MB_DEFBUTTON3) << QList<int>{IDABORT, IDRETRY, IDIGNORE} << IDIGNORE;
    QTest::newRow("Yes/No/Cancel, third")
        << (MB_YESNOCANCEL | MB_DEFBUTTON3) << QList<int>{IDYES, IDNO, IDCANCEL} << IDCANCEL;
    QTest::newRow("Yes/No, second") << (MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << QList<int>{IDYES, IDNO} << IDNO;
    QTest::newRow("Yes/No, third (none)") << (MB_YESNO | MB_DEFBUTTON3) << QList<int>{IDYES, IDNO} << IDYES;
    QTest::newRow("Retry/Cancel") << MB_RETRYCANCEL << QList<int>{IDRETRY, IDCANCEL} << IDRETRY;
    QTest::newRow("unknown buttons") << 0x9u << QList<int>{IDOK} << IDOK;
}

void TestMessageBox::headlessDefault()
{
    QFETCH(unsigned, type);
    QFETCH(QList<int>, buttons);
    QFETCH(int, answer);
    QCOMPARE(MessageBoxButtonIds(type), buttons);
    QCOMPARE(ShowMessage(u"headless"_s, u"test"_s, type), answer);
}

void TestMessageBox::handlersNest()
{
    // While the inner recorder lives it alone takes the boxes, and afterwards the outer one
    // answers again; the outer count of 1 shows that the inner box never reached it.
    RecordingMessageBox outer(IDOK);
    {
        RecordingMessageBox inner(IDCANCEL);
        QCOMPARE(ShowMessage(u"inner"_s, QString(), MB_OKCANCEL), IDCANCEL);
    }
    QCOMPARE(ShowMessage(u"outer"_s, QString(), MB_OKCANCEL), IDOK);
    QCOMPARE(outer.count(), 1);
}

CORVANE_TEST(TestMessageBox)
#include "tst_messagebox.moc"
