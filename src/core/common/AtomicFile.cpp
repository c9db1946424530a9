#include "core/common/AtomicFile.h"

#include "core/common/CommonHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Small writes gather up to this much before they go to the file.
constexpr qsizetype kChunk = 64 * 1024;

// The file a path names once its symbolic links are followed (as far as they
// go: a link to nothing names the file to make).
QString FollowLinks(const QString& path)
{
    QFileInfo info(path);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString TempName(const QFileInfo& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    // Hidden, so that folder listings (backups, spools) pass it by.
    return target.absolutePath() + u"/."_s + target.fileName() + u'.' + suffix;
}

} // namespace

AtomicFile::AtomicFile(QString path, NewFile newFile, Sync sync)
    : m_path(std::move(path)), m_newFile(newFile), m_sync(sync)
{
}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Replace(const QString& path, QByteArrayView bytes, QString* error, NewFile newFile, Sync sync)
{
    AtomicFile file(path, newFile, sync);
    const bool done = file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size()
        && file.Commit();
    if (!done && error)
        *error = file.errorString();
    return done;
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(WriteOnly | Unbuffered | Truncate)) != 0 || !(mode & WriteOnly)) {
        setErrorString(u"only written whole"_s);
        return false;
    }
    m_failed = false;
    if (m_path.isEmpty())
        return Fail(ENOENT);
    m_target = FollowLinks(m_path);
    const QByteArray target = QFile::encodeName(m_target);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return Fail(errno);
    if (exists && S_ISDIR(old.st_mode))
        return Fail(EISDIR);
    // A file its owner made read-only stays unchanged, as it would for a write in place.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return Fail(errno);

    const mode_t created = exists || m_newFile == NewFile::OwnerOnly ? 0600 : 0666;
    for (int tries = 0; !m_fd.isValid() && tries < 100; ++tries) {
        const QString temp = TempName(QFileInfo(m_target));
        m_fd.Reset(::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created));
        if (m_fd.isValid())
            m_temp = temp;
        else if (errno != EEXIST)
            return Fail(errno);
    }
    if (!m_fd.isValid())
        return Fail(EEXIST);
    // Held while it is written, so that a sweep for what killed writers left
    // (RemoveLeftovers) passes it by; a file system without locks keeps it from the sweep.
    (void)::flock(m_fd.get(), LOCK_EX | LOCK_NB);
    if (exists) {
        if (::fchmod(m_fd.get(), old.st_mode & 07777) != 0)
            return Fail(errno);
        // Root rewriting a user's file leaves it the user's; anyone else cannot
        // give a file away and keeps it.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            && ::fchown(m_fd.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
            return Fail(errno);
    }
    m_pending.clear();
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (m_failed || !m_fd.isValid())
        return -1;
    if (m_pending.isEmpty() && size >= kChunk) {
        if (m_fd.WriteAll(data, std::size_t(size)))
            return size;
        Fail(errno);
        return -1;
    }
    m_pending.append(data, size);
    if (m_pending.size() >= kChunk && !FlushPending())
        return -1;
    return size;
}

bool AtomicFile::FlushPending()
{
    if (m_pending.isEmpty())
        return true;
    if (!m_fd.WriteAll(m_pending.constData(), std::size_t(m_pending.size())))
        return Fail(errno);
    m_pending.clear();
    return true;
}

bool AtomicFile::Commit()
{
    if (!isOpen() || m_failed || !m_fd.isValid()) {
        if (!m_failed)
            Fail(EBADF);
        QIODevice::close();
        return false;
    }
    const bool sync = m_sync == Sync::ToDisk;
    bool done = FlushPending();
    if (done && sync && ::fsync(m_fd.get()) != 0)
        done = Fail(errno);
    if (done && ::close(m_fd.Release()) != 0)
        done = Fail(errno);
    if (done && ::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        done = Fail(errno);
    if (done)
        m_temp.clear();
    if (done && sync) {
        const UniqueFd folder(::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Some file systems cannot sync a folder (EINVAL); the file itself is on the disk then.
        if (!folder.isValid() || (::fsync(folder.get()) != 0 && errno != EINVAL))
            done = Fail(errno);
    }
    QIODevice::close();
    return done;
}

QStringList AtomicFile::RemoveLeftovers(const QStringList& files)
{
    QStringList removed;
    for (const QString& file : files) {
        const QFileInfo target(FollowLinks(file));
        const QDir dir = target.absoluteDir();
        const QRegularExpression ours(u"^\\."_s + QRegularExpression::escape(target.fileName()) + u"\\.[A-Za-z0-9]{6}$"_s);
        for (const QString& name : dir.entryList({u"."_s + target.fileName() + u".??????"_s},
                                                 QDir::Files | QDir::Hidden | QDir::System)) {
            if (!ours.match(name).hasMatch())
                continue;
            const QString path = dir.filePath(name);
            const QByteArray native = QFile::encodeName(path);
            const UniqueFd fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
                continue;
            // Held: a writer is at work on it. Not lockable: not known to be dead.
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
                continue;
            if (::unlink(native.constData()) == 0)
                removed.append(path);
        }
    }
    return removed;
}

void AtomicFile::close()
{
    Discard();
    QIODevice::close();
}

bool AtomicFile::Fail(int code)
{
    const QString text = SystemErrorText(code);
    setErrorString(text.isEmpty() ? u"error %1"_s.arg(code) : text);
    m_failed = true;
    Discard();
    return false;
}

void AtomicFile::Discard()
{
    m_fd.Reset();
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
    m_pending.clear();
}
