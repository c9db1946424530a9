/*
 * Reads a file's identity, size and times through stat, and judges whether its times are old
 * enough to be trusted.
 */
#include "core/common/FileStamp.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

std::optional<FileStamp> FileStamp::Of(const QString& path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    // Seconds and nanoseconds joined as one nanosecond count.
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

bool FileStamp::Settled() const
{
    constexpr qint64 kCoarsestTick = 2'000'000'000;   // FAT keeps times in two seconds
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    // A file last changed 1.5 s ago is not settled; one changed 2.1 s ago is.
    return std::max(modified, changed) + kCoarsestTick < now;
}
