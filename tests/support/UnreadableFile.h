#pragma once

#include <QFile>
#include <QString>

// Puts at path a file that opens but whose every read fails with EIO, as a
// worn-out card or a stick pulled mid-read does: a link to this process's own
// memory file, whose offset 0 lies in the unmapped first page. The kernel
// answers the read itself, so the error is a real one of the file system path
// the code under test takes. False when the link cannot be made.
inline bool MakeUnreadableFile(const QString& path)
{
    QFile::remove(path);
    return QFile::link(QStringLiteral("/proc/self/mem"), path);
}
