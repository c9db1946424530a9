#pragma once

#include "core/registry/StationLookup.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class DbConnection;

// What an import of a logger disk needs, taken from the station when it starts,
// so that it can run on a worker of its own.
struct HistoryImportRequest
{
    QString root;            // the folder holding CFG.INF and the data files
    int facIndex = 0;
    int facType = 0;
    StationScaling scaling{}; // ratio, offset and decimals (dots) per channel
};

struct HistoryImportResult
{
    bool supported = true;      // false: the device type keeps no disk records
    bool indexRead = false;     // false: CFG.INF could not be read, nothing was imported
    int filesInUse = 0;
    bool countClamped = false;  // the index named more files than a disk has
    QStringList missingFiles;   // files in use that could not be opened
    int stored = 0;             // rows stored (only these count as imported)
    int duplicates = 0;         // records whose station and time were already stored
    int invalid = 0;            // slots whose time is no real date and time
    int slotsRead = 0;          // record slots read, valid or not
    bool cancelled = false;
    QString dbError;            // a file whose rows could not be stored ends the import
    int unsettled = 0;          // rows whose commit was not answered: stored or not, the server has not said
    QString readError;          // a file that could not be read ends the import ("NNN.TXT: cause")
};

// Reads a logger disk and stores its records in dHistory for one station. Each
// data file is stored in one transaction; a record whose station and time are
// already stored (before the import or earlier on the disk) is skipped, so
// importing a disk twice adds nothing. The connection belongs to the calling
// thread.
class HistoryImporter
{
public:
    explicit HistoryImporter(DbConnection& conn) : m_conn(conn) {}

    // progress(file, filesInUse, stored, slotsRead) after each data file; cancel is
    // looked at between files and stops the import after the file in hand is
    // stored. A read error ends the import after the records read before it are
    // stored.
    using Progress = std::function<void(int file, int files, int stored, int slotsRead)>;
    HistoryImportResult Run(const HistoryImportRequest& request, const Progress& progress = {},
                            const std::atomic_bool* cancel = nullptr);

    // The stored value of a decoded, calibrated channel: exactly 32767 when within
    // 0.000001 of it, else rounded to the channel's decimals.
    static double StoredValue(double value, int decimals);

private:
    DbConnection& m_conn;
};
