#include "TestRegistry.h"

#include "core/common/ResStrings.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestResStrings : public QObject
{
    Q_OBJECT

private slots:
    void languages();
    void noDuplicateIds();
};

void TestResStrings::languages()
{
    QCOMPARE(LoadResString(120, 0), u"提示"_s);
    QCOMPARE(LoadResString(120, 1), u"Prompt"_s);
    QVERIFY(LoadResString(999999, 1).isEmpty());
}

void TestResStrings::noDuplicateIds()
{
    QVERIFY2(DuplicateResStringIds().isEmpty(), "a string id stands in two tables");
}

CORVANE_TEST(TestResStrings)
#include "tst_resstrings.moc"
