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

CORVANE_TEST(TestGbkText)
#include "tst_gbktext.moc"
