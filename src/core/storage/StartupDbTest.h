#pragma once

class CLogFile;
class ProgramFolder;

// The start-up test of the data database that the folder's config.ini [DB] chooses,
// run before the main window exists. A database that cannot be opened is reported
// (string 387 with the database's text, or 389; 22200 for a server password that
// this user cannot read, which is then not tried at all) in a message and the log,
// and config.ini is switched back to the local file: [DB] dbtype "0", MenuID
// "32805", and LocalFallback "1" when it was the server (a read-only config.ini
// stays as it is). A missing local file fails the test and is not created. Success
// writes nothing but the end of a LocalFallback. Returns whether the database
// opened.
bool TestDataDbConnection(const ProgramFolder& folder, CLogFile& log);

#include <QtGlobal>

#include <functional>
#include <optional>

class QString;

// Whether the local data file that config.ini [DB] chooses has tables of the
// earlier form (by their shape only) and is to be rewritten before the start-up
// test. What an interrupted
// rewrite left is put right first. The caller closes its own connections to the
// file before RewriteOldDataFile runs: the file is replaced under its name.
bool DataFileRewriteDue(const ProgramFolder& folder);

// Rewrites that file, telling progress the rows done of rows. A refusal for want
// of free space (string 21401: the bytes needed and the folder) or a failure
// (21402) is reported, and the file is then used in its present form until the
// next start. freeBytes replaces the file system's figure (for tests).
void RewriteOldDataFile(const ProgramFolder& folder,
                        const std::function<void(qint64 done, qint64 total)>& progress,
                        std::optional<qint64> freeBytes = std::nullopt);

// Whether an existing file is not a database SQLite can read: random bytes, a
// damaged header or schema, as a power loss on a cheap disk leaves behind. A
// file that cannot be opened for want of rights, or that is missing, is not.
// Reads only; the file stays exactly as it is.
bool IsUnreadableDatabase(const QString& path);

// A free name beside a damaged database to keep it under:
// "<file>.damaged-<yyyyMMdd-HHmmss>".
QString DamagedAsideName(const QString& path);
// Renames a damaged database to that name, with its journal files, so that
// nothing of it is lost and a new one can take its place. False when it could
// not be renamed.
bool MoveDamagedAside(const QString& path, const QString& aside);
