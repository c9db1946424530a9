#pragma once

#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace LoggerDisk {

struct ReadResult
{
    bool indexRead = false;  // false: no readable CFG.INF, nothing was read
    int filesInUse = 0;      // byte 0 of the index + 1, at most the 100 files a disk has
    bool countClamped = false; // byte 0 of the index named more files than a disk has
    int filesRead = 0;       // data files that could be opened
    QStringList missingFiles; // data files in use that could not be opened
    int records = 0;         // valid records handed over
    int skipped = 0;         // slots whose time is no real date and time
    QString readError;       // a data file whose read failed ("NNN.TXT: cause"); the read ended there
};

// Reads the disk in the root folder: the files in use in order, their data
// blocks in order, the records of a block in slot order. Every valid record is
// handed to onRecord; returning false there stops the read. After each data file
// that could be opened, onFileEnd (when given) gets its number and the record
// slots read so far (valid or not); false there stops too. A read that fails inside a data file ends the read after that file's
// onFileEnd, with readError set. A device type without words (evaporation station, unknown) reads nothing.
// File names are matched without regard to case, as disks written elsewhere may
// hold them in lower case.
ReadResult ReadDisk(const QString& root, int facType, const std::function<bool(const LoggerRecord&)>& onRecord,
                    const std::function<bool(int file, int slotsRead)>& onFileEnd = {});

// Byte 0 of the index + 1 (at most the 100 files a disk has; clamped says when
// it named more), or 0 when the index cannot be read. An empty index reads as
// zeros: one file.
int FilesInUse(const QString& root, bool* clamped = nullptr);

// The path of the file of that name in root, whatever the case of its letters;
// the exact name when there is none.
QString FindDiskFile(const QString& root, const QString& name);

// True when the logger has written records the host could still import: the
// index names files in use and one of their data blocks counts records. A
// freshly prepared disk reads as all zero and holds none. A data file whose read
// fails may hold records too: true, with readError (when given) naming the file
// and the cause.
bool HoldsRecords(const QString& root, QString* readError = nullptr);

} // namespace LoggerDisk
