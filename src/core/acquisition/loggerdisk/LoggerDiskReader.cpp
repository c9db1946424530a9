#include "core/acquisition/loggerdisk/LoggerDiskReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LoggerDisk {

namespace {

} // namespace

int FilesInUse(const QString& root, bool* clamped)
{
    QFile index(FindDiskFile(root, IndexFileName()));
    if (!index.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = index.read(kBlockSize);
    const int count = head.isEmpty() ? 0 : static_cast<unsigned char>(head[0]);
    if (clamped)
        *clamped = count > kMaxIndexCount;
    return qMin(count, kMaxIndexCount) + 1;
}

namespace {

// Calls onBlock for each full data block of a data file; false from onBlock stops.
bool ForEachDataBlock(QFile& file, const std::function<bool(const char* block)>& onBlock)
{
    char block[kBlockSize];
    if (file.read(block, kBlockSize) != kBlockSize)
        return true;
    while (file.read(block, kBlockSize) == kBlockSize) {
        if (!onBlock(block))
            return false;
    }
    return true;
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
                    const std::function<bool(int file)>& onFileEnd)
{
    ReadResult result;
    result.filesInUse = FilesInUse(root, &result.countClamped);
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
        const bool goOn = ForEachDataBlock(file, [&](const char* block) {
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
        if (!goOn || (onFileEnd && !onFileEnd(i)))
            break;
    }
    return result;
}

bool HoldsRecords(const QString& root)
{
    const int files = FilesInUse(root);
    if (files > 1)
        return true;
    for (int i = 1; i <= files; ++i) {
        QFile file(FindDiskFile(root, DataFileName(i)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool found = false;
        ForEachDataBlock(file, [&](const char* block) {
            found = BlockCount(block) != 0;
            return !found;
        });
        if (found)
            return true;
    }
    return false;
}

} // namespace LoggerDisk
