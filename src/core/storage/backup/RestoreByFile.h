#pragma once

#include <QString>

#include <functional>

// Puts a copy of a backup file in the place of the SQLite data file, for a
// restore that replaces every measured row: the copy is written beside the data
// file, checked against the digest the backup carries, stripped of the station
// tables, flushed to the disk and renamed over the data file in one step. Until
// that step the data file is as it was; a copy left by an interruption is
// removed by the next start (it is the rewrite's work file, which the start
// clears) or by the next restore.
//
// It is used only where the outcome equals the row-wise restore: a sealed
// backup whose data tables have exactly the data file's layout, and a data file
// that holds nothing else and that no other connection has open (acquisition
// paused; the file must be in WAL mode, whose every connection holds a lock for
// as long as it is open). Otherwise nothing is done and the caller restores row
// by row.
namespace RestoreByFile {

enum class Outcome {
    Done,
    NotApplicable,  // nothing was done: restore row by row
    Stopped,        // by beforeSwap; the data file is as it was
    Failed          // see error; the data file is as it was
};

// Called once the copy is complete beside the data file, before it takes its
// place; false stops the restore there.
using BeforeSwap = std::function<bool()>;

Outcome Run(const QString& backupPath, const QString& dataPath, const BeforeSwap& beforeSwap, QString* error);

} // namespace RestoreByFile
