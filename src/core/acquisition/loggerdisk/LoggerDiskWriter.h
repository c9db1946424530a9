#pragma once

#include <QString>

#include <functional>

namespace LoggerDisk {

struct CreateResult
{
    enum class Failure {
        None,
        CreateIndex, // CFG.INF could not be created
        CreateData,  // a data file could not be created
        Length,      // a file could not be given its length (a full disk)
        Sync,        // the files could not be flushed to the disk
    };

    Failure failure = Failure::None;
    QString file;   // the file that failed
    QString error;  // the file name and the system's cause

    bool Ok() const { return failure == Failure::None; }
};

// Creates the index and the 100 data files in root at their full sizes,
// writing nothing into them (existing files lose their content). progress is
// called with 1 to 100 after each data file. Everything is flushed to the
// disk before a success is returned, so a stick pulled after "done" keeps it.
// Files created before a failure stay.
CreateResult CreateSystemFiles(const QString& root, const std::function<void(int)>& progress);

} // namespace LoggerDisk
