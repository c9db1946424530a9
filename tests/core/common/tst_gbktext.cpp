#include "TestRegistry.h"

#include "core/common/GbkText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestGbkText : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void faults();
    void exact();
};

void TestGbkText::roundTrip()
{
    QCOMPARE(EncodeGbk(u"气象 ok"_s).toHex(), QByteArray("c6f8cff3206f6b"));
    QCOMPARE(DecodeGbk(QByteArray::fromHex("c6f8cff3206f6b")), u"气象 ok"_s);
    QCOMPARE(EncodeGbk(QString()), QByteArray());
}

void TestGbkText::faults()
{
    // No GBK code for the emoji: one '?', the rest goes on.
    QCOMPARE(EncodeGbk(u"a\U0001F600b"_s), QByteArray("a?b"));
    // A lone lead byte at the end and an invalid pair: replacement characters.
    QCOMPARE(DecodeGbk(QByteArray::fromHex("41c6")), u"A\uFFFD"_s);
    QCOMPARE(DecodeGbk(QByteArray::fromHex("ff41")), u"\uFFFDA"_s);
}

void TestGbkText::exact()
{
    QByteArray out;
    QVERIFY(EncodeGbkExact(u"北纬 36°04′ ?"_s, out));
    QCOMPARE(out.toHex(), QByteArray("b1b1ceb3203336a1e33034a1e4203f"));
    QVERIFY(!EncodeGbkExact(u"a\U0001F600b"_s, out));
    QVERIFY(!EncodeGbkExact(u"a\uFFFD"_s, out));
}

CORVANE_TEST(TestGbkText)
#include "tst_gbktext.moc"
