#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What tells one version of a file from another, for readers that keep what
// they parsed: a write through a temporary file makes a new file (a new
// inode), and a write in place changes the modification and change times or
// the size.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;   // nanoseconds since 1970
    qint64 changed = 0;

    bool operator==(const FileStamp&) const = default;

    // The stamp of the file at path now; none when it cannot be read.
    static std::optional<FileStamp> Of(const QString& path);

    bool SameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }

    // Whether a later write must show in the stamp: on a file system that
    // keeps times in whole seconds (or two), a write in the same second as the
    // last one, of as many bytes, would not. What was read from a file written
    // that recently is not kept.
    bool Settled() const;
};
