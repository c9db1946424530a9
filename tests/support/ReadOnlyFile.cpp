/*
 * Makes a path read-only while the object lives: write bits are removed, and as root the Linux
 * immutable attribute is also set. SetImmutable reads the inode flags with ioctl and writes them
 * back with that one bit changed. m_readOnly tells whether either means holds.
 */
#include "ReadOnlyFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool SetImmutable(const QString& path, bool on)
{
    // A read-only descriptor is enough for the flag ioctls; failing to open, get or set gives
    // false.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A folder keeps its search bits: its files stay reachable.
QFileDevice::Permissions Search(const QString& path)
{
    return QFileInfo(path).isDir() ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFileDevice::Permissions();
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const QString& path)
    : m_path(path)
{
    // A file gets 0444, a folder 0555.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | Search(path));
    // Without root, the mode alone stops this process's writes.
    if (::geteuid() != 0) {
        m_readOnly = true;
        return;
    }
    m_immutable = SetImmutable(path, true);
    m_readOnly = m_immutable;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_immutable)
        SetImmutable(m_path, false);
    // Ends at 0644, or 0755 for a folder, whatever the mode was before.
    QFile::setPermissions(m_path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther | Search(m_path));
}
