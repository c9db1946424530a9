#pragma once

#include "core/storage/DbConnectionSettings.h"
#include "core/storage/backup/RestoreByFile.h"

#include <QString>

class DbConnection;
class ProgramFolder;

// Backup and restore of the station database (equ, elepro) and the measured
// data (dCurrent, dHistory, dHzdzfz) through one SQLite file per backup, whichever engine
// holds the data. Every function runs on the calling thread with connections
// of its own, so a worker calls them while acquisition goes on storing (the
// backup reads one consistent state of each database).
namespace DatabaseBackup {

struct Sources
{
    DbConnectionSettings data;      // the measured-data database
    DbConnectionSettings station;   // Data/Access/ele.db
};

enum RestoreMode { AddToDatabase = 0, Overwrite = 1 };

// Copies dCurrent, dHistory and dHzdzfz of the data database into the open backup file
// (tables there, empty). The rows are numbered anew. False with error.
bool CopyDataTablesToBackup(DbConnection& backup, const DbConnectionSettings& data, QString* error);

// Copies equ and elepro of the station database into the open backup file.
bool CopyStationTablesToBackup(DbConnection& backup, const DbConnectionSettings& station, QString* error);

// Makes Backup/NAME.db of the program folder, sealed with the digest of its bytes (BackupSeal). The
// file appears only when every table was copied; a refused name, an existing
// backup of that name (left untouched) or any failure gives false with error
// and leaves no file behind.
bool BackupThread(const ProgramFolder& folder, const QString& name, const Sources& sources, QString* error);

// Checks the backup file (opened read-only): it is a database holding the four
// tables with every column a restore reads (dHzdzfz only where a backup has it:
// older ones lack it). False with error otherwise.
bool CheckBackupFile(const QString& path, QString* error);

// Puts the backup's stations and user elements in place of the present ones and
// adds its measured rows to the present ones (skipping a row whose station and
// time are stored already) or, with Overwrite, replaces them.
// Each database changes in one transaction, committed only when both are
// complete: on any failure (false with error) nothing has changed. Overwriting
// a SQLite data file that nothing else has open puts a copy of the backup in
// its place (RestoreByFile; beforeSwap is called before it does, and false
// stops the restore there), which needs acquisition paused for its while.
bool RestoreThread(const ProgramFolder& folder, const QString& name, int mode, const Sources& sources,
                   QString* error, const RestoreByFile::BeforeSwap& beforeSwap = {});

} // namespace DatabaseBackup
