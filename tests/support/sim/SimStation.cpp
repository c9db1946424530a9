/*
 * Models one station. Its type selects a frame family, a word count and a fixed history reply
 * length, and from these it builds its request frames and its realtime, history and parameter
 * replies, each closed by WithSimCrc. History replies come from queued batches: TakeHistoryReply
 * consumes one per call, while PeekHistoryReply leaves it pending. HandleParamFrame both
 * recognises parameter frames at the head of the input and applies them to params and the address.
 */
#include "SimStation.h"

#include "SimCrc.h"

#include <algorithm>

namespace {

enum class Family { A, B, C };

// Types 1, 6 and 8 form family A, types 3, 4, 5 and 7 form family C, and every other type, 2 and 9
// included, is family B.
Family FamilyOf(int type)
{
    switch (type) {
    case 1: case 6: case 8: return Family::A;
    case 3: case 4: case 5: case 7: return Family::C;
    default: return Family::B;
    }
}

// Total size of a history reply including the two CRC bytes; every history reply is padded to
// exactly this length.
int HistoryLengthOf(int type)
{
    switch (type) {
    case 3: return 501;
    case 4: return 503;
    case 1: case 5: case 6: case 7: case 8: return 511;
    default: return 1044;
    }
}

} // namespace

SimStation::SimStation(int type, int address)
    : m_type(type)
    , m_address(address & 0xFF)
{
    // Starting words are 10, 20, 30 and so on, one per word; a type 3 station begins with 10, 20,
    // 30, 40.
    for (int k = 0; k < WordCount(); ++k)
        m_words.append(static_cast<quint16>(10 * (k + 1)));
}

int SimStation::WordCount() const
{
    switch (m_type) {
    case 1: case 6: case 7: case 8: return 2;
    case 3: return 4;
    case 4: return 13;
    case 5: return 8;
    default: return 16;
    }
}

int SimStation::HistoryCapacity() const
{
    // Family B's history header carries a two-byte record count; the others carry one byte.
    const int header = FamilyOf(m_type) == Family::B ? 6 : 5;
    // The space after the header and the CRC is divided by the record size, five date bytes plus
    // two per word: type 9 gives (1044 - 6 - 2) / 37 = 28 records, and type 3 gives 494 / 13 = 38.
    return (HistoryLengthOf(m_type) - header - 2) / (5 + 2 * WordCount());
}

void SimStation::SetWords(const QList<quint16>& words)
{
    m_words = words;
}

void SimStation::SetEvaporationExtras(quint8 first, quint8 second, quint8 third, quint8 switches)
{
    m_extras[0] = first;
    m_extras[1] = second;
    m_extras[2] = third;
    m_extras[3] = switches;
}

void SimStation::AddHistoryBatch(const QList<SimRecord>& records)
{
    m_batches.append(records);
}

void SimStation::ClearHistory()
{
    m_batches.clear();
    m_nextBatch = 0;
}

int SimStation::PendingBatches() const
{
    return static_cast<int>(m_batches.size()) - m_nextBatch;
}

QByteArray SimStation::RequestFrame(const char* familyA, const char* familyB, const char* familyC) const
{
    const char* payload = familyB;
    switch (FamilyOf(m_type)) {
    case Family::A: payload = familyA; break;
    case Family::B: payload = familyB; break;
    case Family::C: payload = familyC; break;
    }
    return WithSimCrc(QByteArray(1, static_cast<char>(m_address)) + QByteArray::fromHex(payload));
}

QByteArray SimStation::RealtimeRequest() const
{
    return RequestFrame("01", "030000", "0300000004");
}

QByteArray SimStation::HistoryRequest() const
{
    return RequestFrame("03", "030037", "0300080000");
}

QByteArray SimStation::RereadRequest()
{
    return WithSimCrc(QByteArray::fromHex("00030038"));
}

void SimStation::AppendWord(QByteArray& out, quint16 word) const
{
    const char high = static_cast<char>(word >> 8);
    const char low = static_cast<char>(word & 0xFF);
    // Family A sends each word low byte first and the others high byte first, so 0x1234 goes out
    // as 34 12 or as 12 34.
    if (FamilyOf(m_type) == Family::A) {
        out.append(low);
        out.append(high);
    } else {
        out.append(high);
        out.append(low);
    }
}

QByteArray SimStation::RealtimeReply() const
{
    const int words = WordCount();
    QByteArray reply(1, static_cast<char>(m_address));
    switch (FamilyOf(m_type)) {
    case Family::A: reply += QByteArray::fromHex("010004"); break;
    case Family::B: reply += QByteArray::fromHex("030040"); break;
    // Family C states the data length at two bytes per word, so type 5 with eight words sends 16.
    case Family::C: reply += QByteArray::fromHex("03") + QByteArray(1, static_cast<char>(2 * words)); break;
    }
    for (int k = 0; k < words; ++k)
        AppendWord(reply, k < m_words.size() ? m_words[k] : 0);
    if (FamilyOf(m_type) == Family::B) {
        // Family B replies carry 32 further bytes. Only type 9 fills any of them: the three extras
        // go in bytes 0 to 2, the switches in byte 4, and byte 3 stays zero.
        QByteArray tail(32, '\0');
        if (m_type == 9) {
            tail[0] = static_cast<char>(m_extras[0]);
            tail[1] = static_cast<char>(m_extras[1]);
            tail[2] = static_cast<char>(m_extras[2]);
            tail[4] = static_cast<char>(m_extras[3]);
        }
        reply += tail;
    }
    return WithSimCrc(reply);
}

QByteArray SimStation::HistoryReply(const QList<SimRecord>& records) const
{
    const int length = HistoryLengthOf(m_type);
    const int words = WordCount();
    // A batch longer than HistoryCapacity is cut, which also keeps the padding below from going
    // negative.
    const int count = static_cast<int>(std::min<qsizetype>(records.size(), HistoryCapacity()));
    QByteArray reply(1, static_cast<char>(m_address));
    reply.append('\x03');
    // The length field is the total minus six, sent high byte first: 1044 - 6 = 1038 goes out as
    // 04 0E.
    reply.append(static_cast<char>((length - 6) >> 8));
    reply.append(static_cast<char>((length - 6) & 0xFF));
    if (FamilyOf(m_type) == Family::B)
        reply.append(static_cast<char>(count >> 8));
    reply.append(static_cast<char>(count & 0xFF));
    for (int i = 0; i < count; ++i) {
        const SimRecord& r = records[i];
        // A type 9 record with a status packs the year offset into the high nibble and the month
        // into the low one, so March 2012 becomes 0xC3.
        if (m_type == 9 && r.status >= 0) {
            reply.append(static_cast<char>(r.status));
            reply.append(static_cast<char>((((r.year - 2000) & 0x0F) << 4) | (r.month & 0x0F)));
        } else {
            reply.append(static_cast<char>(r.year - 2000));
            reply.append(static_cast<char>(r.month));
        }
        reply.append(static_cast<char>(r.day));
        reply.append(static_cast<char>(r.hour));
        reply.append(static_cast<char>(r.minute));
        for (int k = 0; k < words; ++k)
            AppendWord(reply, k < r.words.size() ? r.words[k] : 0);
    }
    // Padding to two bytes short of the total leaves room for the CRC, so every history reply has
    // the same size however many records it holds.
    reply.append(QByteArray(length - 2 - reply.size(), '\0'));
    return WithSimCrc(reply);
}

QByteArray SimStation::PeekHistoryReply() const
{
    return HistoryReply(m_nextBatch < m_batches.size() ? m_batches[m_nextBatch] : QList<SimRecord>());
}

QByteArray SimStation::TakeHistoryReply()
{
    const QByteArray reply = PeekHistoryReply();
    if (m_nextBatch < m_batches.size())
        ++m_nextBatch;
    return reply;
}

QByteArray SimStation::ParamReadRequest() const
{
    return RequestFrame("02", "030020", "0300040004");
}

SimStation::ParamMatch SimStation::HandleParamFrame(const QByteArray& in, qsizetype& length, QByteArray& reply)
{
    const Family family = FamilyOf(m_type);
    const QByteArray address(1, static_cast<char>(m_address));
    struct Candidate
    {
        QByteArray prefix;
        qsizetype length;
        int kind; // 0 read, 1 write, 2 reset, 3 re-read all
    };
    // The read frame is matched on all but its two CRC bytes, at full length; the family's write,
    // reset and re-read-all frames follow, each with a fixed length.
    QList<Candidate> candidates{{ParamReadRequest().left(ParamReadRequest().size() - 2), ParamReadRequest().size(), 0}};
    switch (family) {
    case Family::A: candidates.append({address + QByteArray::fromHex("120900"), 15, 1}); break;
    case Family::B:
        candidates.append({address + QByteArray::fromHex("100020000408"), 17, 1});
        candidates.append({address + QByteArray::fromHex("80"), 4, 2});
        candidates.append({QByteArray::fromHex("0083"), 4, 3});
        break;
    case Family::C: candidates.append({address + QByteArray::fromHex("100004000408"), 17, 1}); break;
    }
    bool partial = false;
    for (const Candidate& c : candidates) {
        // Input shorter than a candidate cannot complete it yet; if it agrees with that
        // candidate's prefix as far as both go, the result is Partial rather than None.
        if (in.size() < c.length) {
            const qsizetype n = qMin(in.size(), c.prefix.size());
            if (in.left(n) == c.prefix.left(n))
                partial = true;
            continue;
        }
        // A match needs the prefix, and the CRC over the first length - 2 bytes must equal the
        // frame's last two bytes.
        if (!in.startsWith(c.prefix) || WithSimCrc(in.left(c.length - 2)) != in.left(c.length))
            continue;
        length = c.length;
        const auto b = [&](int i) { return static_cast<quint8>(in.at(i)); };
        const QDate date = params.clock.date();
        const QTime time = params.clock.time();
        const auto byte = [](int v) { return static_cast<char>(v); };
        switch (c.kind) {
        case 0:
            ++paramReads;
            if (family == Family::B) {
                reply = address + QByteArray::fromHex("030800");
                for (int v : {date.year() - 2000, date.month(), date.day(), time.hour(), time.minute(),
                              int(params.interval), int(params.language), 0})
                    reply.append(byte(v));
            } else if (family == Family::A) {
                reply = address + QByteArray::fromHex("020000");
                for (int v : {date.year() - 2000, date.month(), date.day(), time.hour(), time.minute(),
                              time.second(), int(params.interval), int(params.alarm), m_address})
                    reply.append(byte(v));
            } else {
                reply = address + QByteArray::fromHex("0308");
                for (int v : {date.year() - 2000, date.month(), date.day(), time.hour(), time.minute(),
                              time.second(), m_address, int(params.interval)})
                    reply.append(byte(v));
            }
            reply = WithSimCrc(reply);
            break;
        case 1:
            ++paramWrites;
            if (family == Family::B) {
                params.clock = QDateTime(QDate(2000 + b(7), b(8), b(9)), QTime(b(10), b(11)));
                params.interval = b(12);
                params.language = b(13);
                reply = WithSimCrc(address + QByteArray::fromHex("1000200004"));
            } else if (family == Family::A) {
                params.clock = QDateTime(QDate(2000 + b(4), b(5), b(6)), QTime(b(7), b(8), b(9)));
                params.interval = b(10);
                params.alarm = b(11);
                reply = WithSimCrc(address + QByteArray::fromHex("120900"));
                // The reply was already built with the old address, so the new address from the
                // frame applies only to later frames; family B writes never change the address.
                m_address = b(12);
            } else {
                params.clock = QDateTime(QDate(2000 + b(7), b(8), b(9)), QTime(b(10), b(11), b(12)));
                params.interval = b(14);
                reply = WithSimCrc(address + QByteArray::fromHex("100004000408"));
                m_address = b(13);
            }
            break;
        case 2:
            ++resets;
            // A reset is counted but not answered, and an empty reply means no answer.
            reply.clear();
            break;
        default:
            ++rereadAllRequests;
            reply = WithSimCrc(QByteArray::fromHex("0083"));
            break;
        }
        return ParamMatch::Done;
    }
    return partial ? ParamMatch::Partial : ParamMatch::None;
}
