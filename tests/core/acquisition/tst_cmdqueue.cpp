/*
 * Tests CCmdHeaderData and the CCmdQueue ring. The cases cover a default command's empty state,
 * copies and queue round trips that keep every field, a capacity of 49, and FIFO order while head
 * and tail wrap. They also cover Clear resetting both indices, requester and channel handles
 * nulling when their objects are deleted, and how isReplyComplete judges a received length for
 * each type. Commands come from Numbered, so each popped one can be matched to its push order by
 * caption and frame.
 */
#include "TestRegistry.h"

#include "core/acquisition/CmdQueue.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A command that tells itself apart by its number.
CCmdHeaderData Numbered(int n)
{
    // The caption carries the number and the one-byte frame its low 8 bits, so order is checked on
    // two fields; type and expected length 70 are the same for every command.
    return CCmdHeaderData(u"cmd "_s + QString::number(n), CmdType::RealtimeData,
                          QByteArray(1, char(n & 0xFF)), 70, nullptr, nullptr);
}

} // namespace

class TestCmdQueue : public QObject
{
    Q_OBJECT

private slots:
    void emptyCommand();
    void copyKeepsEveryField();
    void fullAtFortyNine();
    void fifoAcrossWrapAround();
    void clear();
    void deletedObjectsAreReported();
    void replyComplete_data();
    void replyComplete();
};

void TestCmdQueue::emptyCommand()
{
    const CCmdHeaderData c;
    QVERIFY(c.caption.isEmpty());
    // A default command has type −1 and expectedLength 0, so it awaits no reply and has no live
    // requester or channel.
    QCOMPARE(c.type, -1);
    QVERIFY(c.frame.isEmpty());
    QCOMPARE(c.expectedLength, 0);
    QVERIFY(!c.requesterAlive());
    QVERIFY(!c.channelAlive());
    QVERIFY(!c.awaitsReply());
}

void TestCmdQueue::copyKeepsEveryField()
{
    QObject view;
    QObject station;
    const CCmdHeaderData original(u"Download real-time data"_s, CmdType::History,
                                  QByteArray::fromHex("010300370000"), 1044, &view, &station);
    auto check = [&](const CCmdHeaderData& c) {
        QCOMPARE(c.caption, u"Download real-time data"_s);
        // The queue stores CmdType::History as the integer 2.
        QCOMPARE(c.type, 2);
        QCOMPARE(c.frame, QByteArray::fromHex("010300370000"));
        QCOMPARE(c.expectedLength, 1044);
        QCOMPARE(c.requester.data(), &view);
        QCOMPARE(c.channel.data(), &station);
    };

    const CCmdHeaderData copied(original);
    check(copied);
    CCmdHeaderData assigned;
    assigned = original;
    check(assigned);
    const CCmdHeaderData& same = assigned;
    assigned = same; // self-assignment changes nothing
    check(assigned);

    CCmdQueue queue;
    QVERIFY(queue.Push(original));
    CCmdHeaderData popped;
    QVERIFY(queue.Pop(popped));
    check(popped);
    // Popping a copy leaves the original command unchanged.
    check(original);
}

void TestCmdQueue::fullAtFortyNine()
{
    CCmdQueue queue;
    // Tail reaches 49 here and wraps to 0 in the wrap-around test, so the ring has 50 slots, with
    // one always left free; after 49 pushes the queue is full with head 0 and tail 49.
    for (int i = 0; i < 49; ++i)
        QVERIFY2(queue.Push(Numbered(i)), qPrintable(QString::number(i)));
    QCOMPARE(queue.GetCount(), 49);
    QVERIFY(queue.IsFull());

    // The 50th is refused and disturbs nothing.
    QVERIFY(!queue.Push(Numbered(99)));
    QCOMPARE(queue.GetCount(), 49);
    QCOMPARE(queue.GetHead(), 0);
    QCOMPARE(queue.GetTail(), 49);

    CCmdHeaderData out;
    QVERIFY(queue.Pop(out));
    QCOMPARE(out.caption, u"cmd 0"_s);
    // After one pop there is room for exactly one more push.
    QVERIFY(queue.Push(Numbered(49)));
    QVERIFY(!queue.Push(Numbered(50)));

    for (int i = 1; i <= 49; ++i) {
        QVERIFY(queue.Pop(out));
        QCOMPARE(out.caption, u"cmd "_s + QString::number(i));
    }
    QVERIFY(queue.IsEmpty());
    QCOMPARE(queue.GetCount(), 0);
}

void TestCmdQueue::fifoAcrossWrapAround()
{
    CCmdQueue queue;
    int pushed = 0;
    int popped = 0;
    bool headWrapped = false;
    bool tailWrapped = false;
    CCmdHeaderData out;

    // Three wait throughout, so head and tail cross the end of the ring at
    // different moments.
    for (; pushed < 3; ++pushed)
        QVERIFY(queue.Push(Numbered(pushed)));
    // Pushes and pops alternate, so three commands stay waiting; 60 pushes and 60 pops move both
    // indices past 49. That makes 3 + 60 = 63 pushes in all, as checked at the end.
    for (int step = 0; step < 120; ++step) {
        if (step % 2 == 0) {
            const int tailBefore = queue.GetTail();
            QVERIFY(queue.Push(Numbered(pushed++)));
            tailWrapped = tailWrapped || (tailBefore == 49 && queue.GetTail() == 0);
        } else {
            const int headBefore = queue.GetHead();
            QVERIFY(queue.Pop(out));
            headWrapped = headWrapped || (headBefore == 49 && queue.GetHead() == 0);
            QCOMPARE(out.caption, u"cmd "_s + QString::number(popped));
            // All numbers stay below 63, so the frame byte equals the pop count.
            QCOMPARE(out.frame, QByteArray(1, char(popped)));
            ++popped;
        }
        QCOMPARE(queue.GetCount(), pushed - popped);
    }
    QVERIFY(headWrapped);
    QVERIFY(tailWrapped);
    while (queue.Pop(out)) {
        QCOMPARE(out.caption, u"cmd "_s + QString::number(popped));
        ++popped;
    }
    QCOMPARE(popped, pushed);
    QCOMPARE(pushed, 63);
}

void TestCmdQueue::clear()
{
    CCmdQueue queue;
    CCmdHeaderData out;
    for (int i = 0; i < 30; ++i)
        QVERIFY(queue.Push(Numbered(i)));
    for (int i = 0; i < 5; ++i)
        QVERIFY(queue.Pop(out));
    // Clear after partial pops resets head and tail to 0, not only the count.
    queue.Clear();
    QCOMPARE(queue.GetHead(), 0);
    QCOMPARE(queue.GetTail(), 0);
    QCOMPARE(queue.GetCount(), 0);
    QVERIFY(queue.IsEmpty());

    // out is preloaded so a failed Pop can be seen to leave it untouched.
    out = Numbered(7);
    QVERIFY(!queue.Pop(out));
    QCOMPARE(out.caption, u"cmd 7"_s); // nothing taken, nothing written

    // After a clear the ring holds 49 again.
    for (int i = 0; i < 49; ++i)
        QVERIFY(queue.Push(Numbered(i)));
    QVERIFY(!queue.Push(Numbered(49)));
    QVERIFY(queue.Pop(out));
    QCOMPARE(out.caption, u"cmd 0"_s);
}

void TestCmdQueue::deletedObjectsAreReported()
{
    auto station = std::make_unique<QObject>();
    auto page = std::make_unique<QObject>();
    CCmdQueue queue;
    QVERIFY(queue.Push(CCmdHeaderData(u"Read parameters"_s, CmdType::ReadParams,
                                      QByteArray::fromHex("0103"), 14, page.get(), station.get())));
    CCmdHeaderData inFlight;
    QVERIFY(queue.Pop(inFlight));
    QVERIFY(inFlight.channelAlive());
    QVERIFY(inFlight.requesterAlive());

    // A command still waiting and the one in flight both see the deletion.
    QVERIFY(queue.Push(inFlight));
    station.reset();
    QVERIFY(!inFlight.channelAlive());
    QVERIFY(inFlight.channel.isNull());
    QVERIFY(inFlight.requesterAlive());
    CCmdHeaderData waiting;
    QVERIFY(queue.Pop(waiting));
    QVERIFY(!waiting.channelAlive());
    QVERIFY(waiting.requesterAlive());

    page.reset();
    QVERIFY(!inFlight.requesterAlive());
    QVERIFY(!waiting.requesterAlive());
    // The frame survives both deletions; only the object handles change.
    QCOMPARE(waiting.frame, QByteArray::fromHex("0103"));
}

void TestCmdQueue::replyComplete_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("received");
    QTest::addColumn<bool>("complete");
    // For history, received must reach expected, and 70 alone is not enough. Real-time rows count
    // exactly 70 as complete even below 80, but not 71; otherwise received must reach expected.
    // Expected 0 is never complete.
    QTest::newRow("history, short") << 2 << 1044 << 1043 << false;
    QTest::newRow("history, reached") << 2 << 1044 << 1044 << true;
    QTest::newRow("history, more") << 2 << 1044 << 1050 << true;
    QTest::newRow("history at 70") << 2 << 1044 << 70 << false;
    QTest::newRow("real-time 80 at 70") << 1 << 80 << 70 << true;
    QTest::newRow("real-time 80 at 71") << 1 << 80 << 71 << false;
    QTest::newRow("real-time 70 at 75") << 1 << 70 << 75 << true;
    QTest::newRow("real-time 10 at 9") << 1 << 10 << 9 << false;
    QTest::newRow("no reply awaited") << 5 << 0 << 8 << false;
    QTest::newRow("no reply awaited, real-time") << 1 << 0 << 70 << false;
}

void TestCmdQueue::replyComplete()
{
    QFETCH(int, type);
    QFETCH(int, expected);
    QFETCH(int, received);
    QFETCH(bool, complete);
    CCmdHeaderData c;
    c.type = type;
    c.expectedLength = expected;
    // awaitsReply follows expectedLength ≥ 1 in every row, whatever the type.
    QCOMPARE(c.awaitsReply(), expected >= 1);
    QCOMPARE(c.isReplyComplete(received), complete);
}

CORVANE_TEST(TestCmdQueue)
#include "tst_cmdqueue.moc"
