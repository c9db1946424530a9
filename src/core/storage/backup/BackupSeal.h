#pragma once

#include <QString>

#include <optional>

// A digest of a backup file's bytes, kept in the file's own header (its user
// version and application id, which nothing else in a backup uses). A restore
// that puts a copy of the backup in place of the data file checks the copy
// against it: one pass over the bytes, rather than a walk over every page of
// the file.
//
// The header fields that SQLite rewrites with every change (the change
// counters, the writer's version), the journal mode and the digest's own
// fields count as zero, so the digest stays true when it is written in and
// when the file is merely opened.
namespace BackupSeal {

// The digest of the file as it is; nothing when it cannot be read.
std::optional<quint64> Compute(const QString& path);

// The digest the file carries; nothing for a file without one (a backup made
// before backups were sealed) or one that cannot be read.
std::optional<quint64> Stored(const QString& path);

// Computes the digest and writes it into the file, which nothing else may have
// open; the file is not flushed to the disk. False with error.
bool Seal(const QString& path, QString* error);

} // namespace BackupSeal
