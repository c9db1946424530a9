#include "TestRegistry.h"

#include "core/acquisition/channels/HeartbeatFilter.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

class TestHeartbeatFilter : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void emptyTextFiltersNothing();
    void piecewiseEqualsWhole();
    void matchesRepeatedRemoval();
    void appendStopsAtTheLimit();
};

void TestHeartbeatFilter::filter_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("waits");

    QTest::newRow("none") << "\x01\x03\x02"_ba << 3 << "\x01\x03\x02"_ba << false;
    QTest::newRow("before") << "heartbeat!\x01\x03\x02"_ba << 3 << "\x01\x03\x02"_ba << false;
    QTest::newRow("after") << "\x01\x03\x02heartbeat!"_ba << 3 << "\x01\x03\x02"_ba << false;
    QTest::newRow("twice, one inside") << "heartbeat!\x01\x03heartbeat!\x02"_ba << 3 << "\x01\x03\x02"_ba
                                       << false;
    QTest::newRow("back to back") << "heartbeat!heartbeat!\x01"_ba << 3 << "\x01"_ba << false;
    QTest::newRow("start of one past the reply") << "\x01\x03\x02hear"_ba << 3 << "\x01\x03\x02hear"_ba
                                                 << true;
    QTest::newRow("one 'h' past the reply") << "\x01\x03\x02h"_ba << 3 << "\x01\x03\x02h"_ba << true;
    QTest::newRow("reply ends in 'h' by chance") << "\x01\x03h"_ba << 3 << "\x01\x03h"_ba << false;
    QTest::newRow("start of one before the reply is whole") << "\x01he"_ba << 2 << "\x01he"_ba << true;
    QTest::newRow("other bytes past the reply") << "\x01\x03\x02xyz"_ba << 3 << "\x01\x03\x02xyz"_ba
                                                << false;
    QTest::newRow("all but its last byte") << "\x01heartbeat"_ba << 1 << "\x01heartbeat"_ba << true;
}

void TestHeartbeatFilter::filter()
{
    QFETCH(QByteArray, received);
    QFETCH(int, replyLength);
    QFETCH(QByteArray, kept);
    QFETCH(bool, waits);

    const HeartbeatFilter filter("heartbeat!"_ba);
    QByteArray buffer = received;
    filter.RemoveAll(buffer);
    QCOMPARE(buffer, kept);
    QCOMPARE(filter.EndsInPartial(buffer, replyLength), waits);
}

void TestHeartbeatFilter::emptyTextFiltersNothing()
{
    const HeartbeatFilter filter;
    QByteArray buffer = "heartbeat!h"_ba;
    filter.RemoveAll(buffer);
    QCOMPARE(buffer, "heartbeat!h"_ba);
    QVERIFY(!filter.EndsInPartial(buffer, 1));
}

void TestHeartbeatFilter::piecewiseEqualsWhole()
{
    // A stream of heartbeats, their beginnings and reply bytes, in pieces of
    // every small size: filtering each piece where it joins the rest finds
    // what filtering the whole finds, also heartbeats split across pieces and
    // one that closes up when the one inside it is removed.
    const QByteArray stream = "\x01heartbeat!\x03hearthe\x02heartbeat!heartbeat!hea"
                              "rtbeat!\x04heartbeathe\x05heartbeat!!hhearheartbeat!tbeat!\x06"_ba;
    const HeartbeatFilter filter("heartbeat!"_ba);
    QByteArray whole = stream;
    filter.RemoveAll(whole);
    QCOMPARE(whole, "\x01\x03hearthe\x02\x04heartbeathe\x05!h\x06"_ba);
    for (int piece = 1; piece <= 12; ++piece) {
        QByteArray buffer;
        for (qsizetype at = 0; at < stream.size(); at += piece)
            QCOMPARE(filter.Append(buffer, QByteArrayView(stream).sliced(at, std::min<qsizetype>(piece, stream.size() - at)),
                                   1024),
                     std::min<qsizetype>(piece, stream.size() - at));
        QCOMPARE(buffer, whole);
    }
}

void TestHeartbeatFilter::matchesRepeatedRemoval()
{
    // Random streams over the text's own letters, where heartbeats overlap,
    // nest and break off at every point, against the plain rule: remove an
    // occurrence, look again, until there is none. Texts with a repeated
    // beginning ("abab!", "hhb") exercise the fall-back after a near match.
    std::mt19937 random(7);
    for (const QByteArray& text : {"heartbeat!"_ba, "abab!"_ba, "hhb"_ba}) {
        const HeartbeatFilter filter(text);
        QByteArray alphabet = text + "x";
        for (int round = 0; round < 300; ++round) {
            QByteArray stream;
            const int length = int(random() % 200);
            for (int i = 0; i < length; ++i)
                stream.append(random() % 3 == 0 ? text : QByteArray(1, alphabet[int(random() % alphabet.size())]));
            QByteArray expected = stream;
            for (qsizetype at; (at = expected.indexOf(text)) >= 0;)
                expected.remove(at, text.size());

            QByteArray inPlace = stream;
            filter.RemoveAll(inPlace);
            QCOMPARE(inPlace, expected);
            const qsizetype piece = 1 + qsizetype(random() % 23);
            QByteArray pieces;
            for (qsizetype at = 0; at < stream.size(); at += piece)
                filter.Append(pieces, QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)), 1 << 20);
            QCOMPARE(pieces, expected);
        }
    }
}

void TestHeartbeatFilter::appendStopsAtTheLimit()
{
    const HeartbeatFilter filter("heartbeat!"_ba);
    // Heartbeats on the way cost no room; the bytes past the limit are not taken.
    QByteArray buffer = "\x01"_ba;
    QCOMPARE(filter.Append(buffer, "heartbeat!\x02\x03heartbeat!\x04\x05\x06"_ba, 4), 23);
    QCOMPARE(buffer, "\x01\x02\x03\x04"_ba);
    // A heartbeat that the last bytes complete frees its room again.
    buffer = "\x01heartbea"_ba;
    QCOMPARE(filter.Append(buffer, "t!\x02\x03"_ba, 11), 4);
    QCOMPARE(buffer, "\x01\x02\x03"_ba);
    // Without a text, bytes are only cut.
    QByteArray plain = "ab"_ba;
    QCOMPARE(HeartbeatFilter().Append(plain, "heartbeat!"_ba, 5), 3);
    QCOMPARE(plain, "abhea"_ba);
}

CORVANE_TEST(TestHeartbeatFilter)
#include "tst_heartbeatfilter.moc"
