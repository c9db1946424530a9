/*
 * Checks how a counted text picks the form for one or for more: ChooseCountForms replaces each
 * {one|more} group with the form its count asks for, and CountText also fills the single count in.
 * Each row gives a text, its numbers and the expected text with the placeholders still in it.
 * Numbered placeholders such as %1 take numbers by position, while %d ones take them in order. A
 * count of 1 takes the first form, and 0, 21 and -1 take the second.
 */
#include "TestRegistry.h"

#include "core/common/CountText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A text that counts names what it counts in the form for one or for more,
// as the count in front of it asks.
class TestCountText : public QObject
{
    Q_OBJECT

private slots:
    void formsChosenByTheirCount_data();
    void formsChosenByTheirCount();
};

void TestCountText::formsChosenByTheirCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<QString>("expected");

    const QString records = u"A total of %d {record|records}."_s;
    QTest::newRow("one") << records << QList<qint64>{1} << u"A total of %d record."_s;
    QTest::newRow("none") << records << QList<qint64>{0} << u"A total of %d records."_s;
    QTest::newRow("many") << records << QList<qint64>{21} << u"A total of %d records."_s;
    QTest::newRow("minus one") << records << QList<qint64>{-1} << u"A total of %d records."_s;
    // Each choice follows the count in front of it.
    QTest::newRow("two counts, by number")
        << u"%1 {reading|readings} for %3, %2 {item|items}"_s << QList<qint64>{2, 1, 0}
        << u"%1 readings for %3, %2 item"_s;
    // %04d takes 2026 and %02d takes 12, so the choice after the third placeholder sees 1 and
    // gives day.
    QTest::newRow("two counts in order") << u"%04d-%02d: %d {day|days}"_s << QList<qint64>{2026, 12, 1}
                                         << u"%04d-%02d: %d day"_s;
    QTest::newRow("a choice before any count") << u"{One record|Records}: %d"_s << QList<qint64>{1}
                                               << u"One record: %d"_s;
    QTest::newRow("Chinese has no choice") << u"共%d条记录。"_s << QList<qint64>{1} << u"共%d条记录。"_s;
    QTest::newRow("braces without a bar stay") << u"{z}/{x}/%d {tile|tiles}"_s << QList<qint64>{1}
                                               << u"{z}/{x}/%d tile"_s;
    // %2 asks for a second number that is not there, so the choice falls back to the second form.
    QTest::newRow("a count not given") << u"%2 {file|files}"_s << QList<qint64>{1} << u"%2 files"_s;
}

void TestCountText::formsChosenByTheirCount()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, numbers);
    QFETCH(QString, expected);
    QCOMPARE(ChooseCountForms(text, numbers), expected);
    // The fill check runs only for one number and no %0 or %2, and it swaps every %d in the
    // expected text for that number; for row one, A total of %d record. becomes A total of 1
    // record.
    if (numbers.size() == 1 && !text.contains(u"%0"_s) && !text.contains(u"%2"_s)) {
        QString filled = expected;
        QCOMPARE(CountText(text, numbers[0]), filled.replace(u"%d"_s, QString::number(numbers[0])));
    }
}

CORVANE_TEST(TestCountText)
#include "tst_counttext.moc"
