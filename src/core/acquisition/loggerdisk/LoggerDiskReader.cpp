#include "core/acquisition/loggerdisk/LoggerDiskReader.h"

#include <QDir>
#include <QFile>

namespace LoggerDisk {

namespace {

// Byte 0 of the index + 1, or 0 when the index cannot be read.
int FilesInUse(const QString& root)
{
    QFile index(QDir(root).filePath(IndexFileName()));
    if (!index.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = index.read(kBlockSize);
    if (head.isEmpty())
        return 0;
    return static_cast<unsigned char>(head[0]) + 1;
}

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

ReadResult ReadDisk(const QString& root, int facType, const std::function<bool(const LoggerRecord&)>& onRecord)
{
    ReadResult result;
    result.filesInUse = FilesInUse(root);
    result.indexRead = result.filesInUse > 0;
    if (!result.indexRead || WordCount(facType) == 0)
        return result;

    const QDir dir(root);
    for (int i = 1; i <= result.filesInUse; ++i) {
        QFile file(dir.filePath(DataFileName(i)));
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
        if (!goOn)
            break;
    }
    return result;
}

bool HoldsRecords(const QString& root)
{
    const int files = FilesInUse(root);
    if (files > 1)
        return true;
    const QDir dir(root);
    for (int i = 1; i <= files; ++i) {
        QFile file(dir.filePath(DataFileName(i)));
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
