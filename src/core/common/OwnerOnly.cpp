/*
 * Creates folders and files with owner-only modes passed to the call that makes each one, rather
 * than changing them afterwards; Restrict is the exception, changing an existing file. MakePath
 * creates only what is missing and leaves the modes of existing folders alone.
 */
#include "core/common/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace OwnerOnly {

bool MakePath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    QStringList missing;
    QString at = clean;
    // Walks up from the target and prepends each missing path so that parents are made first: for
    // /a/b/c with only /a present, missing becomes /a/b, /a/b/c; the root, whose parent is itself,
    // ends the walk.
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& dir : missing) {
        // Another thread or program may make the same folder at the same time.
        if (!QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(dir).isDir())
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool CreateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL never opens an existing file, so its contents and mode stay untouched, and EEXIST
    // counts as success.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

bool Restrict(const QString& path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace OwnerOnly
