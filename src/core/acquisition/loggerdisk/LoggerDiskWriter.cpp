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
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.failure = createFailure;
        result.error = result.file + QStringLiteral(": ") + CauseText(errno);
        return result;
    }
    int err = 0;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        err = errno;
        result.failure = CreateResult::Failure::Length;
    } else if (::fsync(fd) != 0) {
        err = errno;
        result.failure = CreateResult::Failure::Sync;
    }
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
    if (const int err = SyncFolder(root); err != 0) {
        result.failure = CreateResult::Failure::Sync;
        result.file = QDir::toNativeSeparators(root);
        result.error = result.file + QStringLiteral(": ") + CauseText(err);
    }
    return result;
}

} // namespace LoggerDisk
