#pragma once

#include "TmpfsMount.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// A small file system of its own holding a few old files and then filled to
// the last byte: a writer that rewrites one of them there must fail and leave
// it as it was. Needs root (AsRoot.h), as TmpfsMount does.
class FullDisk
{
public:
    // Mounts it, writes each old file (a path relative to the mount, its
    // folders made) and fills what room is left; false with the reason when
    // it cannot.
    bool Prepare(const QMap<QString, QByteArray>& oldFiles, QString* error, qint64 bytes = 256 << 10);

    QString Path(const QString& relative = QString()) const;
    // Gives the disk its room back.
    bool MakeRoom() { return m_disk.MakeRoom(); }

    // The old files whose content changed or that went, each with what it holds now.
    QStringList ChangedFiles() const;
    // Everything below the mount, hidden files too, but the old files and the
    // filler: what a failed write left behind.
    QStringList Leftovers() const;

private:
    TmpfsMount m_disk;
    QMap<QString, QByteArray> m_old;
};
