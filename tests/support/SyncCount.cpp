/*
 * Defines fsync and fdatasync in the test binary itself, so calls reach these first. Each notes
 * the path behind the descriptor in a list guarded by one lock, then calls the definition that
 * follows in the lookup order. Take hands the list over and empties it, and Within filters it by
 * folder.
 */
#include "SyncCount.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>
#include <unistd.h>

namespace {

QMutex g_lock;
QStringList g_paths;

void Note(int fd)
{
    const QString link = QString::fromLatin1("/proc/self/fd/%1").arg(fd);
    // When the /proc link cannot be resolved, the link itself is noted, so every sync still leaves
    // one entry.
    const QString path = QFile::symLinkTarget(link);
    const QMutexLocker lock(&g_lock);
    g_paths.append(path.isEmpty() ? link : path);
}

template <typename Call>
Call Next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    Note(fd);
    return next(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    Note(fd);
    return next(fd);
}

namespace SyncCount {

QStringList Take()
{
    const QMutexLocker lock(&g_lock);
    return std::exchange(g_paths, {});
}

QStringList Within(const QStringList& paths, const QString& folder)
{
    const QString root = QDir(folder).canonicalPath();
    QStringList inside;
    for (const QString& path : paths) {
        // Appending '/' keeps a sibling such as /data/ab from matching the folder /data/a.
        if (path == root || path.startsWith(root + u'/'))
            inside.append(path);
    }
    return inside;
}

} // namespace SyncCount
