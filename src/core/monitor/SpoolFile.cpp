/*
 * Stores one spool segment as a header followed by checksummed items. Items are appended with
 * pwrite and fdatasync at m_size and read back with pread through a read-ahead buffer. Create
 * writes a fresh header. Load reads an existing one, walks every item with CheckItem to count the
 * good items and rows, classifies the first failure as torn or damaged, and counts what lies past
 * it with CountGivenUp. After Load, CutTorn may trim a torn tail, Append adds items and ReadNext
 * walks items from m_readAt. m_buffer must be cleared whenever the file's bytes change, because
 * ReadAt serves from it.
 */
#include "core/monitor/SpoolFile.h"

#include "core/common/CommonHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The magic of each version; the last one's header is shorter, without a
// database and counts.
constexpr int kMagicBytes = 8;
constexpr char kFileMagic[kMagicBytes] = {'C', 'V', 'S', 'P', 'O', 'O', 'L', '2'};
constexpr char kLastFileMagic[kMagicBytes] = {'C', 'V', 'S', 'P', 'O', 'O', 'L', '1'};
constexpr qint64 kLastHeaderBytes = 128;
constexpr char kItemMagic[4] = {'C', 'V', 'I', 'T'};
// Read ahead while a file is checked or read back.
constexpr qint64 kReadAhead = 1 << 20;

// Offsets in the file header (both versions, then this version's own) and in an item's header.
constexpr int kWriterLengthAt = 8;
constexpr int kWriterAt = 10;
constexpr int kLastHeaderCrcAt = 124;
// The version-2 fields follow each other. The writer field ends at 10 + 112 = 122, where the
// database length begins, and the database ends at 124 + 256 = 380, where rowsBefore begins. Flags
// follow at 388, and the CRC covers bytes 0 to 507.
constexpr int kDatabaseLengthAt = 122;
constexpr int kDatabaseAt = 124;
constexpr int kRowsBeforeAt = 380;
constexpr int kFlagsAt = 388;
constexpr int kHeaderCrcAt = 508;
constexpr quint32 kSealedFlag = 1;
// Item header: magic at 0, payload length at 4, seq at 8, rows at 16, payload CRC at 20, and the
// header's own CRC over bytes 0 to 27 at 28, 32 bytes in all.
constexpr int kLengthAt = 4;
constexpr int kSeqAt = 8;
constexpr int kRowsAt = 16;
constexpr int kPayloadCrcAt = 20;
constexpr int kItemCrcAt = 28;

constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = MakeCrcTable();

// CRC-32 as zip files have it.
quint32 Crc32(const char* data, qsizetype length)
{
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < length; ++i)
        c = kCrcTable[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

template <typename T>
T Get(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

template <typename T>
void Put(QByteArray& bytes, int at, T value)
{
    qToLittleEndian<T>(value, bytes.data() + at);
}

bool WriteAllAt(int fd, const char* data, qint64 length, qint64 offset)
{
    while (length > 0) {
        // pwrite may write less than asked, so the loop goes on from where it stopped and retries
        // on EINTR. It treats 0 bytes written as failure so that it cannot spin.
        const ssize_t n = ::pwrite(fd, data, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
        offset += n;
    }
    return true;
}

} // namespace

SpoolFile::~SpoolFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SpoolFile::Fail(const QString& what)
{
    // errno is read here, so callers call Fail straight after the failing call, before close or
    // unlink can change it.
    m_error = what + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

std::optional<qint64> SpoolFile::RowsBefore() const
{
    if (m_version < 2)
        return std::nullopt;
    return m_header.rowsBefore;
}

bool SpoolFile::Create(const QString& path, const Header& fields)
{
    m_path = path;
    m_version = 2;
    m_headerBytes = kHeaderBytes;
    m_readAt = kHeaderBytes;
    // Fields are cut to their byte limits, and m_header holds the decoded cut values, so Writer()
    // and Database() give what Load would read back.
    const QByteArray writer = fields.writer.toUtf8().left(kMaxWriterBytes);
    const QByteArray database = fields.database.toUtf8().left(kMaxDatabaseBytes);
    // As it will read back.
    m_header = fields;
    m_header.writer = QString::fromUtf8(writer);
    m_header.database = QString::fromUtf8(database);
    QByteArray header(kHeaderBytes, '\0');
    std::memcpy(header.data(), kFileMagic, sizeof kFileMagic);
    Put<quint16>(header, kWriterLengthAt, quint16(writer.size()));
    std::memcpy(header.data() + kWriterAt, writer.constData(), size_t(writer.size()));
    Put<quint16>(header, kDatabaseLengthAt, quint16(database.size()));
    std::memcpy(header.data() + kDatabaseAt, database.constData(), size_t(database.size()));
    Put<qint64>(header, kRowsBeforeAt, fields.rowsBefore);
    Put<quint32>(header, kFlagsAt, fields.sealed ? kSealedFlag : 0);
    Put<quint32>(header, kHeaderCrcAt, Crc32(header.constData(), kHeaderCrcAt));

    // O_EXCL makes Create fail on an existing path instead of overwriting an older segment.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return Fail(path);
    if (!WriteAllAt(m_fd, header.constData(), kHeaderBytes, 0) || ::fdatasync(m_fd) != 0) {
        Fail(path);
        ::close(m_fd);
        m_fd = -1;
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    SyncFolderOf(path);
    m_size = kHeaderBytes;
    return true;
}

SpoolFile::Loaded SpoolFile::Load(const QString& path)
{
    m_path = path;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        Fail(path);
        m_damaged = true;
        return Loaded::Damaged;
    }
    m_size = st.st_size;
    QByteArray magic;
    // A file shorter than the last version's header, or whose first bytes cannot be read, counts
    // as cut short before its header was whole.
    if (m_size < kLastHeaderBytes || !ReadAt(0, kMagicBytes, magic))
        return Loaded::Empty;
    m_version = std::memcmp(magic.constData(), kFileMagic, kMagicBytes) == 0          ? 2
        : std::memcmp(magic.constData(), kLastFileMagic, kMagicBytes) == 0 ? 1
                                                                            : 0;
    m_headerBytes = m_version == 1 ? kLastHeaderBytes : kHeaderBytes;
    if (m_version == 0) {
        // Which version it was shows where the first item begins.
        m_headerBytes = ItemHeaderAt(kHeaderBytes) ? kHeaderBytes : kLastHeaderBytes;
    } else if (m_size < m_headerBytes) {
        return Loaded::Empty;
    }
    m_readAt = m_headerBytes;
    if (!LoadHeader()) {
        // Nothing it says is trusted.
        m_version = 0;
        m_header = {};
        m_error = u"the header does not check out"_s;
        m_damaged = true;
        CountGivenUp(m_headerBytes);
        return Loaded::Damaged;
    }
    qint64 at = m_headerBytes;
    Loaded loaded = Loaded::Ok;
    // Walks the items until the first one that is not Good. m_goodEnd ends up at the end of the
    // last good item, which is where CutTorn trims to.
    while (at < m_size) {
        Item item;
        qint64 next = 0;
        const Check check = CheckItem(at, &item, &next);
        if (check != Check::Good) {
            if (check == Check::Torn) {
                m_error = u"it ends inside the item at byte %1"_s.arg(at);
                loaded = Loaded::Torn;
            } else {
                m_error = u"the item at byte %1 does not check out"_s.arg(at);
                m_damaged = true;
                loaded = Loaded::Damaged;
            }
            CountGivenUp(at);
            break;
        }
        ++m_items;
        m_rows += item.rows;
        at = next;
    }
    m_goodEnd = at;
    m_buffer.clear();
    return loaded;
}

bool SpoolFile::LoadHeader()
{
    QByteArray header;
    if (m_version == 0 || !ReadAt(0, m_headerBytes, header))
        return false;
    const int crcAt = m_version == 1 ? kLastHeaderCrcAt : kHeaderCrcAt;
    const int writerBytes = Get<quint16>(header, kWriterLengthAt);
    // The writer length is checked before use, so a corrupt length cannot read beyond the writer
    // field.
    if (Get<quint32>(header, crcAt) != Crc32(header.constData(), crcAt) || writerBytes > kMaxWriterBytes)
        return false;
    m_header.writer = QString::fromUtf8(header.constData() + kWriterAt, writerBytes);
    if (m_version == 1)
        return true;
    const int databaseBytes = Get<quint16>(header, kDatabaseLengthAt);
    if (databaseBytes > kMaxDatabaseBytes)
        return false;
    m_header.database = QString::fromUtf8(header.constData() + kDatabaseAt, databaseBytes);
    m_header.rowsBefore = Get<qint64>(header, kRowsBeforeAt);
    m_header.sealed = (Get<quint32>(header, kFlagsAt) & kSealedFlag) != 0;
    return true;
}

bool SpoolFile::CutTorn()
{
    // Killed while it was written: it never counted as kept.
    if (::ftruncate(m_fd, off_t(m_goodEnd)) != 0 || ::fdatasync(m_fd) != 0)
        return Fail(m_path);
    m_size = m_goodEnd;
    m_buffer.clear();
    return true;
}

void SpoolFile::CountGivenUp(qint64 offset)
{
    QByteArray rest;
    if (offset >= m_size || !ReadAt(offset, m_size - offset, rest))
        return;
    const QByteArrayView magic(kItemMagic, sizeof kItemMagic);
    qsizetype at = 0;
    bool inStretch = false;
    // Example: past the failure, a 32-byte header that checks out for 5 rows adds 5 and skips its
    // payload, even if the payload is bad. A following run of bytes without a valid header counts
    // as one uncounted item, and the scan jumps to the next item magic.
    while (at < rest.size()) {
        const char* header = rest.constData() + at;
        if (rest.size() - at >= kItemHeaderBytes && QByteArrayView(header, sizeof kItemMagic) == magic
            && qFromLittleEndian<quint32>(header + kItemCrcAt) == Crc32(header, kItemCrcAt)) {
            m_givenUpRows += qFromLittleEndian<quint32>(header + kRowsAt);
            at += kItemHeaderBytes + qFromLittleEndian<quint32>(header + kLengthAt);
            inStretch = false;
            continue;
        }
        if (!std::exchange(inStretch, true))
            ++m_uncountedItems;
        // Searching from at + 1 keeps the scan moving when a magic sits at `at` but its header
        // fails.
        const qsizetype next = rest.indexOf(magic, at + 1);
        at = next < 0 ? rest.size() : next;
    }
}

bool SpoolFile::ItemHeaderAt(qint64 offset)
{
    QByteArray header;
    return m_size - offset >= kItemHeaderBytes && ReadAt(offset, kItemHeaderBytes, header)
        && std::memcmp(header.constData(), kItemMagic, sizeof kItemMagic) == 0
        && Get<quint32>(header, kItemCrcAt) == Crc32(header.constData(), kItemCrcAt);
}

SpoolFile::Check SpoolFile::CheckItem(qint64 offset, Item* item, qint64* next)
{
    QByteArray header;
    // Fewer than 32 bytes left is Torn, not Bad, because a kill during an append can leave a
    // partial header.
    if (m_size - offset < kItemHeaderBytes || !ReadAt(offset, kItemHeaderBytes, header))
        return Check::Torn;
    if (std::memcmp(header.constData(), kItemMagic, sizeof kItemMagic) != 0
        || Get<quint32>(header, kItemCrcAt) != Crc32(header.constData(), kItemCrcAt))
        return Check::Bad;
    // The length comes from a header that passed its CRC, so a length past the file end means the
    // payload was cut short.
    const qint64 length = Get<quint32>(header, kLengthAt);
    if (offset + kItemHeaderBytes + length > m_size)
        return Check::Torn;
    QByteArray payload;
    if (!ReadAt(offset + kItemHeaderBytes, length, payload)
        || Crc32(payload.constData(), payload.size()) != Get<quint32>(header, kPayloadCrcAt))
        return Check::Bad;
    item->seq = Get<qint64>(header, kSeqAt);
    item->rows = int(Get<quint32>(header, kRowsAt));
    item->bytes = payload;
    *next = offset + kItemHeaderBytes + length;
    return Check::Good;
}

bool SpoolFile::ReadAt(qint64 offset, qint64 length, QByteArray& out)
{
    // Example: in a 3 MiB file, a 32-byte read at 2.5 MiB outside the buffer loads the last 0.5
    // MiB. Later reads inside that window are served from memory.
    if (offset < m_bufferAt || offset + length > m_bufferAt + m_buffer.size()) {
        const qint64 want = std::min(std::max(length, kReadAhead), m_size - offset);
        if (want < length)
            return false;
        m_buffer.resize(want);
        qint64 got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_buffer.data() + got, size_t(want - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // A short read shrinks the buffer to what was read, so later requests beyond it reload.
        m_buffer.resize(got);
        m_bufferAt = offset;
        if (got < length)
            return false;
    }
    out = m_buffer.mid(offset - m_bufferAt, length);
    return true;
}

bool SpoolFile::Append(qint64 seq, int rows, const QByteArray& bytes)
{
    QByteArray item(kItemHeaderBytes, '\0');
    std::memcpy(item.data(), kItemMagic, sizeof kItemMagic);
    Put<quint32>(item, kLengthAt, quint32(bytes.size()));
    Put<qint64>(item, kSeqAt, seq);
    Put<quint32>(item, kRowsAt, quint32(rows));
    Put<quint32>(item, kPayloadCrcAt, Crc32(bytes.constData(), bytes.size()));
    Put<quint32>(item, kItemCrcAt, Crc32(item.constData(), kItemCrcAt));
    item.append(bytes);
    // What was read ahead may lie where this item goes.
    m_buffer.clear();
    // The item goes at m_size, the end of the last whole item, inside any space Preallocate set
    // aside.
    if (!WriteAllAt(m_fd, item.constData(), item.size(), m_size) || ::fdatasync(m_fd) != 0) {
        Fail(m_path);
        // The file keeps only whole items.
        if (::ftruncate(m_fd, off_t(m_size)) == 0)
            ::fdatasync(m_fd);
        return false;
    }
    m_size += item.size();
    ++m_items;
    m_rows += rows;
    return true;
}

bool SpoolFile::Preallocate(qint64 bytes)
{
    // FALLOC_FL_KEEP_SIZE reserves blocks past the end without changing the file size, so m_size
    // and appends at it are unaffected.
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, off_t(m_size), off_t(bytes)) != 0)
        return Fail(m_path);
    m_allocatedEnd = m_size + bytes;
    return true;
}

void SpoolFile::ReleasePrepaid()
{
    const qint64 prepaid = m_allocatedEnd - m_size;
    if (prepaid <= 0)
        return;
    // The hole is punched from m_size, so only space beyond the written items is freed. On
    // failure, m_allocatedEnd is kept.
    if (::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(m_size), off_t(prepaid)) == 0)
        m_allocatedEnd = m_size;
}

std::optional<SpoolFile::Item> SpoolFile::ReadNext()
{
    if (AtEnd())
        return std::nullopt;
    Item item;
    qint64 next = 0;
    if (CheckItem(m_readAt, &item, &next) != Check::Good) {
        // Changed since it was loaded or written: nothing from here on is trusted.
        m_error = u"the item at byte %1 does not check out"_s.arg(m_readAt);
        m_damaged = true;
        // Example: 10 items with 100 rows, of which 4 with 40 rows were read. A failure on the 5th
        // adds 60 lost rows and cuts the counts to 4 and 40, so AtEnd becomes true.
        m_lostRows += m_rows - m_readRows;
        m_items = m_readItems;
        m_rows = m_readRows;
        return std::nullopt;
    }
    m_readAt = next;
    ++m_readItems;
    m_readRows += item.rows;
    return item;
}

QString SpoolFile::KeepAside()
{
    const QString aside = m_path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    // Whether renamed or not, a damaged file is never removed.
    m_keptAside = true;
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
        Fail(m_path);
        return QString();
    }
    SyncFolderOf(aside);
    // The open descriptor still refers to the renamed file, so reading goes on from m_readAt.
    m_path = aside;
    return aside;
}

void SpoolFile::Remove()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // A file kept aside is closed but never unlinked, and an object never given a path has nothing
    // to remove.
    if (m_keptAside || m_path.isEmpty())
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    SyncFolderOf(m_path);
}
