/*
 * Mounts a small file system of the given size, writes the old files into it and fills the space
 * that is left. Afterwards ChangedFiles compares each old file with what is on disk, and Leftovers
 * lists files that were not there. Prepare must run first; the others read the mount and the kept
 * old contents.
 */
#include "FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool FullDisk::Prepare(const QMap<QString, QByteArray>& oldFiles, QString* error, qint64 bytes)
{
    if (!m_disk.Mount(bytes, error))
        return false;
    // Kept before writing, so ChangedFiles and Leftovers know the old files even when a write
    // below fails.
    m_old = oldFiles;
    for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it) {
        const QString path = Path(it.key());
        QFile file(path);
        // Parent folders are made for nested relative paths; a short write or a failed flush is a
        // failure, reported with the path and the file's error.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(it.value()) != it.value().size() || !file.flush()) {
            *error = path + u": "_s + file.errorString();
            return false;
        }
    }
    // Filling comes after the old files, so they are in place at full size before the space runs
    // out.
    return m_disk.Fill(error);
}

QString FullDisk::Path(const QString& relative) const
{
    // An empty relative path gives the mount's root.
    return relative.isEmpty() ? m_disk.Path() : m_disk.Path() + u'/' + relative;
}

QStringList FullDisk::ChangedFiles() const
{
    QStringList changed;
    for (auto it = m_old.cbegin(); it != m_old.cend(); ++it) {
        QFile file(Path(it.key()));
        // A file that cannot be opened reads as "(gone)", so it is reported as changed unless its
        // old content was exactly that text.
        const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : "(gone)"_ba;
        if (now != it.value())
            changed << it.key() + u": "_s + QString::fromUtf8(now.left(80));
    }
    return changed;
}

QStringList FullDisk::Leftovers() const
{
    QStringList left;
    QDirIterator it(Path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(Path()).relativeFilePath(it.next());
        // Hidden and system files in every subfolder are listed; the file named filler at the root
        // and the old files are not.
        if (relative != u"filler"_s && !m_old.contains(relative))
            left << relative;
    }
    return left;
}
