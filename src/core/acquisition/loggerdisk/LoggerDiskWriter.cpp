/*
 * Prepares and fills a logger disk on the host. CreateSystemFiles makes the index and then the 100
 * data files one after another at their full sizes through MakeFile, and stops at the first
 * failure. It then syncs the folder so the new entries survive the removal of the medium.
 * EncodeRecord lays out one 42-byte slot in the byte order the reader decodes, and WriteRecords
 * packs such slots into blocks and data files as a logger would.
 */
#include "core/acquisition/loggerdisk/LoggerDiskWriter.h"

#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace LoggerDisk {

namespace {

QString CauseText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One file created anew (or emptied) and lengthened; the descriptor is synced
// before it is closed.
CreateResult MakeFile(const QString& path, qint64 size, CreateResult::Failure createFailure)
{
    CreateResult result;
    result.file = QDir::toNativeSeparators(path);
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC empties an existing file; ftruncate then lengthens it to size, so the whole file
    // reads as zeros.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.failure = createFailure;
        result.error = result.file + QStringLiteral(": ") + CauseText(errno);
        return result;
    }
    // err keeps the errno of the first step that failed; a failed ftruncate skips the sync.
    int err = 0;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        err = errno;
        result.failure = CreateResult::Failure::Length;
    } else if (::fsync(fd) != 0) {
        err = errno;
        result.failure = CreateResult::Failure::Sync;
    }
    // A failed close counts only when nothing failed before it, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && result.Ok()) {
        err = errno;
        result.failure = CreateResult::Failure::Sync;
    }
    if (!result.Ok())
        result.error = result.file + QStringLiteral(": ") + CauseText(err);
    return result;
}

// 0 or the error number.
int SyncFolder(const QString& root)
{
    // The folder is synced so that the files' new directory entries reach the disk, not only their
    // contents; EINVAL counts as success.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems refuse to sync a folder; the files themselves are
    // already on the disk then.
    const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
}

} // namespace

CreateResult CreateSystemFiles(const QString& root, const std::function<void(int)>& progress)
{
    const QDir dir(root);
    CreateResult result = MakeFile(dir.filePath(IndexFileName()), kIndexFileSize, CreateResult::Failure::CreateIndex);
    if (!result.Ok())
        return result;
    for (int i = 1; i <= kDataFileCount; ++i) {
        result = MakeFile(dir.filePath(DataFileName(i)), kDataFileSize, CreateResult::Failure::CreateData);
        if (!result.Ok())
            return result;
        if (progress)
            progress(i);
    }
    // On success, result still names the last data file made; the folder is synced only after all
    // 101 files exist.
    if (const int err = SyncFolder(root); err != 0) {
        result.failure = CreateResult::Failure::Sync;
        result.file = QDir::toNativeSeparators(root);
        result.error = result.file + QStringLiteral(": ") + CauseText(err);
    }
    return result;
}

QByteArray EncodeRecord(const RawRecord& record, int facType)
{
    QByteArray slot(kRecordSize, '\0');
    // The year 2024 gives the byte 24; DecodeRecord adds 2000 back.
    slot[0] = static_cast<char>(record.year - 2000);
    slot[1] = static_cast<char>(record.month);
    slot[2] = static_cast<char>(record.day);
    slot[3] = static_cast<char>(record.hour);
    slot[4] = static_cast<char>(record.minute);
    const bool lowFirst = LowByteFirst(facType);
    // At most (42 - 5) / 2 = 18 words fit after the time bytes, and no type has more than 16.
    const int words = qMin(WordCount(facType), (kRecordSize - 5) / 2);
    for (int i = 0; i < words; ++i) {
        const quint16 w = record.words[static_cast<size_t>(i)];
        const char high = static_cast<char>(w >> 8);
        const char low = static_cast<char>(w & 0xFF);
        // This mirrors Word(): 0x1234 is written as 0x34, 0x12 when lowFirst is set, and as 0x12,
        // 0x34 otherwise.
        slot[5 + 2 * i] = lowFirst ? low : high;
        slot[6 + 2 * i] = lowFirst ? high : low;
    }
    return slot;
}

bool WriteRecords(const QString& root, int facType, const QList<QList<RawRecord>>& files, QString* error)
{
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(root).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
            return true;
        if (error)
            *error = name + QStringLiteral(": ") + file.errorString();
        return false;
    };
    QByteArray index(kIndexFileSize, '\0');
    // Byte 0 holds the files in use minus one; an empty list still writes 0, which a reader takes
    // as one file.
    index[0] = static_cast<char>(qMax<qsizetype>(files.size(), 1) - 1);
    if (!write(IndexFileName(), index))
        return false;
    for (qsizetype f = 0; f < files.size(); ++f) {
        const QList<RawRecord>& records = files[f];
        // Block 0 stays all zero, since the reader skips it. 25 records make blocks of 12, 12 and
        // 1, so 4 blocks or 2048 bytes in all, which is what is reserved.
        QByteArray bytes(kBlockSize, '\0');
        bytes.reserve(kBlockSize * (1 + (records.size() + kSlotsPerBlock - 1) / kSlotsPerBlock));
        for (qsizetype first = 0; first < records.size(); first += kSlotsPerBlock) {
            const qsizetype count = qMin<qsizetype>(kSlotsPerBlock, records.size() - first);
            QByteArray block;
            for (qsizetype i = 0; i < count; ++i)
                block += EncodeRecord(records[first + i], facType);
            // Twelve slots fill 504 bytes; padding to 512 leaves the last byte free for the slot
            // count.
            block.resize(kBlockSize, '\0');
            block[kCountOffset] = static_cast<char>(count);
            bytes += block;
        }
        if (!write(DataFileName(static_cast<int>(f) + 1), bytes))
            return false;
    }
    return true;
}

} // namespace LoggerDisk
