#include "core/acquisition/loggerdisk/LoggerDiskReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace LoggerDisk {

namespace {

// Byte 0 of the index + 1, or 0 when the index cannot be opened or read
// (readError then names the cause).
int IndexFiles(const QString& root, bool* clamped, QString* readError)
{
    QFile index(FindDiskFile(root, IndexFileName()));
    if (!index.open(QIODevice::ReadOnly))
        return 0;
    char head[kBlockSize];
    const qint64 got = index.read(head, kBlockSize);
    if (got < 0) {
        if (readError)
            *readError = IndexFileName() + u": "_s + index.errorString();
        return 0;
    }
    const int count = got == 0 ? 0 : static_cast<unsigned char>(head[0]);
    if (clamped)
        *clamped = count > kMaxIndexCount;
    return qMin(count, kMaxIndexCount) + 1;
}

} // namespace

int FilesInUse(const QString& root, bool* clamped)
{
    return IndexFiles(root, clamped, nullptr);
}

namespace {

enum class BlockWalk { End, Stopped, ReadError };

// Calls onBlock for each full data block of a data file; false from onBlock
// stops. The file ends at a read of nothing or of a part of a block; a read that
// fails is no end: the records behind it would go missing unseen.
BlockWalk ForEachDataBlock(QFile& file, const std::function<bool(const char* block)>& onBlock)
{
    char block[kBlockSize];
    bool first = true; // block 0 belongs to the logger
    for (;;) {
        const qint64 got = file.read(block, kBlockSize);
        if (got < 0)
            return BlockWalk::ReadError;
        if (got != kBlockSize)
            return BlockWalk::End;
        if (!first && !onBlock(block))
            return BlockWalk::Stopped;
        first = false;
    }
}

QString ReadErrorText(const QFile& file, const QString& name)
{
    return name + u": "_s + file.errorString();
}

int BlockCount(const char* block)
{
    return static_cast<unsigned char>(block[kCountOffset]);
}

} // namespace

QString FindDiskFile(const QString& root, const QString& name)
{
    const QDir dir(root);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return exact;
}

ReadResult ReadDisk(const QString& root, int facType, const std::function<bool(const LoggerRecord&)>& onRecord,
                    const std::function<bool(int file, int slotsRead)>& onFileEnd)
{
    ReadResult result;
    result.filesInUse = IndexFiles(root, &result.countClamped, &result.readError);
    result.indexRead = result.filesInUse > 0;
    if (!result.indexRead || WordCount(facType) == 0)
        return result;

    for (int i = 1; i <= result.filesInUse; ++i) {
        QFile file(FindDiskFile(root, DataFileName(i)));
        if (!file.open(QIODevice::ReadOnly)) {
            result.missingFiles.append(DataFileName(i));
            continue;
        }
        ++result.filesRead;
        const BlockWalk walk = ForEachDataBlock(file, [&](const char* block) {
            const int count = qMin(BlockCount(block), kSlotsPerBlock);
            for (int slot = 0; slot < count; ++slot) {
                LoggerRecord record;
                if (!DecodeRecord(block + slot * kRecordSize, facType, record)) {
                    ++result.skipped;
                    continue;
                }
                ++result.records;
                if (!onRecord(record))
                    return false;
            }
            return true;
        });
        if (walk == BlockWalk::ReadError)
            result.readError = ReadErrorText(file, DataFileName(i));
        // The records read before a failed read are handed over all the same;
        // the read ends there, as nothing behind it can be trusted to be whole.
        if (walk == BlockWalk::Stopped)
            break;
        if (onFileEnd && !onFileEnd(i, result.records + result.skipped))
            break;
        if (walk == BlockWalk::ReadError)
            break;
    }
    return result;
}

bool HoldsRecords(const QString& root, QString* readError)
{
    if (readError)
        readError->clear();
    QString indexError;
    const int files = IndexFiles(root, nullptr, &indexError);
    if (!indexError.isEmpty()) {
        if (readError)
            *readError = indexError;
        return true;
    }
    if (files > 1)
        return true;
    for (int i = 1; i <= files; ++i) {
        QFile file(FindDiskFile(root, DataFileName(i)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool found = false;
        const BlockWalk walk = ForEachDataBlock(file, [&](const char* block) {
            found = BlockCount(block) != 0;
            return !found;
        });
        if (found)
            return true;
        if (walk == BlockWalk::ReadError) {
            // What could not be read may hold records.
            if (readError)
                *readError = ReadErrorText(file, DataFileName(i));
            return true;
        }
    }
    return false;
}

} // namespace LoggerDisk
