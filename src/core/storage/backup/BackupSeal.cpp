#include "core/storage/backup/BackupSeal.h"

#include <QFile>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace BackupSeal {

namespace {

// Where SQLite's file header keeps the fields in question (big-endian).
constexpr int kHeaderSize = 100;
constexpr int kUserVersion = 60;
constexpr int kApplicationId = 68;
// Ranges of the header that count as zero: the journal mode (any connection
// may switch it), the change counter, the digest's two fields, and the counter
// and library version of the last writer.
constexpr std::array<std::pair<int, int>, 5> kVolatile{{{18, 20}, {24, 28}, {60, 64}, {68, 72}, {92, 100}}};

constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ULL;

constexpr quint64 Rotl(quint64 v, int r)
{
    return (v << r) | (v >> (64 - r));
}

constexpr quint64 Round(quint64 acc, quint64 input)
{
    return Rotl(acc + input * kPrime2, 31) * kPrime1;
}

quint64 Load(const unsigned char* p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Four independent lanes over 32-byte stripes, so the multiplications overlap.
class Digest
{
public:
    void Add(const unsigned char* p, size_t size)
    {
        m_length += size;
        if (m_pending > 0) {
            const size_t take = std::min(size, sizeof m_buffer - m_pending);
            std::memcpy(m_buffer + m_pending, p, take);
            m_pending += take;
            p += take;
            size -= take;
            if (m_pending < sizeof m_buffer)
                return;
            Stripe(m_buffer);
            m_pending = 0;
        }
        for (; size >= sizeof m_buffer; p += sizeof m_buffer, size -= sizeof m_buffer)
            Stripe(p);
        std::memcpy(m_buffer, p, size);
        m_pending = size;
    }

    quint64 Final() const
    {
        quint64 h = Rotl(m_lane[0], 1) + Rotl(m_lane[1], 7) + Rotl(m_lane[2], 12) + Rotl(m_lane[3], 18);
        for (quint64 lane : m_lane)
            h = (h ^ Round(0, lane)) * kPrime1 + kPrime3;
        h += m_length;
        for (size_t i = 0; i < m_pending; ++i)
            h = Rotl(h ^ (m_buffer[i] * kPrime3), 11) * kPrime1;
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= kPrime3;
        return h ^ (h >> 32);
    }

private:
    void Stripe(const unsigned char* p)
    {
        for (int i = 0; i < 4; ++i)
            m_lane[i] = Round(m_lane[i], Load(p + 8 * i));
    }

    quint64 m_lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    unsigned char m_buffer[32] = {};
    size_t m_pending = 0;
    quint64 m_length = 0;
};

quint32 BigEndian32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool IsSqliteHeader(const QByteArray& head)
{
    return head.size() >= kHeaderSize && head.startsWith("SQLite format 3");
}

} // namespace

std::optional<quint64> Compute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<unsigned char> buffer(size_t(1) << 20);
    Digest digest;
    bool first = true;
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size()));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (first && got >= kHeaderSize) {
            for (const auto& [from, to] : kVolatile)
                std::memset(buffer.data() + from, 0, size_t(to - from));
        }
        first = false;
        digest.Add(buffer.data(), size_t(got));
    }
    return digest.Final();
}

std::optional<quint64> Stored(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kHeaderSize);
    if (!IsSqliteHeader(head))
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    const quint64 stored = (quint64(BigEndian32(p + kUserVersion)) << 32) | BigEndian32(p + kApplicationId);
    if (stored == 0)
        return std::nullopt;
    return stored;
}

bool Seal(const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const std::optional<quint64> digest = Compute(path);
    if (!digest)
        return fail(u"cannot read "_s + path);
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The pragmas take signed numbers; the fields hold the bits as they are.
    // In the journal mode the file has: a change of mode would rewrite the header.
    // Not synced here: the caller puts the whole file on the disk once.
    const QByteArray sql = "PRAGMA synchronous=OFF; BEGIN; PRAGMA user_version="
        + QByteArray::number(qint32(quint32(*digest >> 32))) + "; PRAGMA application_id="
        + QByteArray::number(qint32(quint32(*digest))) + "; COMMIT;";
    const bool ok = opened == SQLITE_OK && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok || fail(text);
}

} // namespace BackupSeal
