/*
 * Reads the program's bytes as a stream of one-byte commands, keeping an unfinished frame in m_in
 * across reads while m_all keeps every byte. Until a 0x63 is answered, every other byte is
 * skipped. After that, a read command returns a stored block and its one-byte sum, and a write
 * command brings a block and its sum and is answered with a status byte. The fault settings are
 * read on each frame, so a test may change them between requests.
 */
#include "SimDataUnit.h"

#include <QTimer>

namespace {

// Block 1 is 62 bytes and block 2 is 42; any other number has length 0, so its command is skipped.
int Length(int n)
{
    return n == 1 ? 62 : n == 2 ? 42 : 0;
}

// Sum of all bytes modulo 256; e.g. 0xF0 and 0x20 give 0x10.
char Sum(const QByteArray& data)
{
    unsigned s = 0;
    for (const char c : data)
        s += static_cast<unsigned char>(c);
    return static_cast<char>(s & 0xFF);
}

} // namespace

SimDataUnit::SimDataUnit(QObject* parent)
    : SimPtyLink(parent)
{
    // Index 0 is an unused placeholder, so blocks are indexed by their number.
    m_blocks = {QByteArray(), DefaultBlock(1), DefaultBlock(2)};
}

QByteArray SimDataUnit::DefaultBlock(int n)
{
    // A unit as it leaves the factory: domain mode, "dtu.example.net",
    // 10.1.2.3:2001, 500 ms, 1300 bytes, 9600 baud, TCP, "13800100500";
    // reconnect 360 s, DNS 8.8.8.8 / 8.8.4.4, "heartbeat!" every 40 s, CMNET,
    // wake-up on, 30 minutes.
    if (n == 1) {
        QByteArray b = QByteArray::fromHex("0100") + QByteArray("dtu.example.net");
        b.resize(34, '\0');
        b += QByteArray::fromHex("0a010203" "d107" "f401" "1405" "05" "01") + QByteArray("13800100500");
        b.resize(62, '\0');
        return b;
    }
    if (n == 2) {
        QByteArray b = QByteArray::fromHex("6801" "08080808" "08080404") + QByteArray("heartbeat!");
        b.resize(22, '\0');
        b += QByteArray::fromHex("2800") + QByteArray("CMNET");
        b.resize(39, '\0');
        b += QByteArray::fromHex("01" "1e00");
        return b;
    }
    return {};
}

void SimDataUnit::SetSplitReply(int firstBytes, int delayMs)
{
    m_splitAt = firstBytes;
    m_splitDelay = delayMs;
}

QByteArray SimDataUnit::Block(int n) const
{
    return n == 1 || n == 2 ? m_blocks[n] : QByteArray();
}

void SimDataUnit::SetBlock(int n, const QByteArray& data)
{
    if (n == 1 || n == 2)
        m_blocks[n] = data;
}

void SimDataUnit::Receive(const QByteArray& bytes)
{
    m_all += bytes;
    m_in += bytes;
    Process();
}

void SimDataUnit::Process()
{
    while (!m_in.isEmpty()) {
        const auto command = static_cast<unsigned char>(m_in[0]);
        if (command == 0x63) {
            m_in.remove(0, 1);
            // With a delay of 2, the first two 0x63 bytes go unanswered and the third enters
            // configuration mode; every later one is answered again.
            if (++m_configRequests > m_configDelay) {
                m_inConfig = true;
                WriteBytes(QByteArray(1, '\x01'));
            }
            continue;
        }
        const int n = command & 0x0F;
        const int length = Length(n);
        // The low nibble picks the block and the high nibble the operation, so 0xE1 reads block 1
        // and 0xD2 writes block 2.
        if (!m_inConfig || length == 0 || ((command & 0xF0) != 0xE0 && (command & 0xF0) != 0xD0)) {
            m_in.remove(0, 1); // not understood: skipped
            continue;
        }
        if ((command & 0xF0) == 0xE0) {
            m_in.remove(0, 1);
            if (m_silent)
                continue;
            QByteArray reply = m_blocks[n] + Sum(m_blocks[n]);
            if (m_badChecksums > 0) {
                --m_badChecksums;
                // Changes the byte at offset length, which is the sum when the block has its usual
                // size.
                reply[length] = static_cast<char>(reply[length] + 1);
            }
            Reply(reply, true);
            continue;
        }
        // A write frame is the command, length data bytes and their sum; e.g. 0xD2 needs 44 bytes.
        if (m_in.size() < length + 2)
            return; // the rest of the write frame is still on its way
        const QByteArray data = m_in.mid(1, length);
        const bool good = Sum(data) == m_in[length + 1];
        m_in.remove(0, length + 2);
        if (m_silent)
            continue;
        // A refusing unit (status 0x02) keeps its old block, and a bad sum is answered 0x02
        // whatever status is set.
        if (good && m_writeStatus != 0x02)
            m_blocks[n] = data;
        Reply(QByteArray(1, static_cast<char>(good ? m_writeStatus : 0x02)), false);
    }
}

void SimDataUnit::Reply(const QByteArray& bytes, bool splittable)
{
    // A split point of zero or less, or at or past the end, sends the reply in one piece; write
    // replies are never split.
    if (!splittable || m_splitAt <= 0 || m_splitAt >= bytes.size()) {
        WriteBytes(bytes);
        return;
    }
    WriteBytes(bytes.left(m_splitAt));
    const QByteArray rest = bytes.mid(m_splitAt);
    // The rest goes out later from the event loop. Requests that arrive meanwhile are answered at
    // once, so their reply may overtake this rest.
    QTimer::singleShot(m_splitDelay, this, [this, rest] { WriteBytes(rest); });
}
