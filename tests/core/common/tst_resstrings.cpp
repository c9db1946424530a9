/*
 * Tests the resource strings. LoadResString looks up a text by id and language (0 Chinese, 1
 * English) and, without a language, uses the language of Session::Current. A Session::Scope puts
 * its session in force until it goes out of scope, then restores the one before it. The file also
 * checks that no id stands in two tables and how ParseStringTable reads a tab-separated table.
 */
#include "TestRegistry.h"
#include "core/common/CommonIds.h"

#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestResStrings : public QObject
{
    Q_OBJECT

private slots:
    void languages();
    void textsFollowTheSessionInForce();
    void noDuplicateIds();
    void parsesTableFiles();
};

void TestResStrings::languages()
{
    QCOMPARE(LoadResString(CommonIds::kStrPrompt, 0), u"提示"_s);
    QCOMPARE(LoadResString(CommonIds::kStrPrompt, 1), u"Prompt"_s);
    constexpr unsigned kNoSuchId = 999999;
    // An unknown id gives an empty string rather than an error.
    QVERIFY(LoadResString(kNoSuchId, 1).isEmpty());
}

void TestResStrings::textsFollowTheSessionInForce()
{
    QCOMPARE(Session::Current().language, 0);
    {
        // userPerm 0 counts as superuser, while the session in force outside any scope is not one.
        const Session::Scope english({.language = 1, .userPerm = 0});
        QCOMPARE(LoadResString(CommonIds::kStrPrompt), u"Prompt"_s);
        QVERIFY(Session::Current().Superuser());
        {
            // A scope changes one field and keeps the others of the session before it.
            const Session::Scope chinese(Session::WithLanguage(0));
            QCOMPARE(LoadResString(CommonIds::kStrPrompt), u"提示"_s);
            QVERIFY(Session::Current().Superuser());
        }
        QCOMPARE(LoadResString(CommonIds::kStrPrompt), u"Prompt"_s);
    }
    QCOMPARE(LoadResString(CommonIds::kStrPrompt), u"提示"_s);
    QVERIFY(!Session::Current().Superuser());
}

void TestResStrings::noDuplicateIds()
{
    QVERIFY2(DuplicateResStringIds().isEmpty(), "a string id stands in two tables");
}

void TestResStrings::parsesTableFiles()
{
    const QByteArray file = "# comment\r\n"
                            "120\t\xe6\x8f\x90\xe7\xa4\xba\tPrompt\r\n"
                            "\r\n"
                            " 7 \ttwo\\nlines\ta\\tb\\\\c\n"
                            "8\tChinese only\n"
                            "9\n"
                            "x\tnot a number\n"
                            "120\tagain";
    const QList<ResStringRow> rows = ParseStringTable(file);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].id, 120u);
    QCOMPARE(rows[0].chinese, u"提示"_s);
    QCOMPARE(rows[0].english, u"Prompt"_s);
    QCOMPARE(rows[1].id, 7u);
    QCOMPARE(rows[1].chinese, u"two\nlines"_s);
    QCOMPARE(rows[1].english, u"a\tb\\c"_s);
    // Row 2 is id 8, which has no English field, so its English text is empty.
    QCOMPARE(rows[2].english, QString());
    QCOMPARE(rows[3].id, 120u);   // a repeat stays a row of its own
    // An empty table parses to no rows.
    QVERIFY(ParseStringTable(QByteArray()).isEmpty());
}

CORVANE_TEST(TestResStrings)
#include "tst_resstrings.moc"
