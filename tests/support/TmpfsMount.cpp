/*
 * Mounts a size-limited tmpfs over a temporary folder inside a private mount namespace. Fill
 * brings it to zero free bytes with one file, and MakeRoom frees it again by removing that file.
 * The destructor detaches the mount only when Mount completed.
 */
#include "TmpfsMount.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace {

QString Why(const char* step)
{
    // Reads errno at once, so it must be called right after the failing call.
    return u"%1: %2"_s.arg(QLatin1StringView(step), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(Path()).constData(), MNT_DETACH);
}

bool TmpfsMount::Mount(qint64 bytes, QString* error)
{
    if (!m_point.isValid()) {
        *error = u"no folder to mount on"_s;
        return false;
    }
    // A namespace of this thread's own (threads of a process may differ in
    // it), its mounts not shared back with the machine.
    if (::unshare(CLONE_NEWNS) != 0) {
        *error = Why("unshare(CLONE_NEWNS)");
        return false;
    }
    // Makes every mount below / private, so the tmpfs mounted next does not propagate back to the
    // machine's namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = Why("mount --make-rprivate /");
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("corvane-test", QFile::encodeName(Path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        *error = Why("mount -t tmpfs");
        return false;
    }
    m_mounted = true;
    return true;
}

bool TmpfsMount::Fill(QString* error)
{
    QFile filler(Path() + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = filler.errorString();
        return false;
    }
    // Big pieces first, then small ones into the last pages.
    for (const qint64 piece : {qint64(1) << 20, qint64(4096), qint64(512)}) {
        const QByteArray bytes(piece, 'x');
        while (filler.write(bytes) == piece) {
        }
    }
    filler.close();
    if (BytesFree() != 0) {
        *error = u"%1 bytes still free"_s.arg(BytesFree());
        return false;
    }
    return true;
}

bool TmpfsMount::MakeRoom()
{
    return QFile::remove(Path() + u"/filler"_s);
}

qint64 TmpfsMount::BytesFree() const
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(Path()).constData(), &s) != 0)
        return -1;
    // f_bavail counts the blocks of f_frsize bytes that are available to unprivileged users.
    return static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize);
}
