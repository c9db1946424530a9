#pragma once

// The start-up test of the data database that config.ini [DB] chooses, run before
// the main window exists. A database that cannot be opened is reported (string 387
// with the database's text, or 389) and config.ini is switched back to the local
// file: [DB] dbtype "0", MenuID "32805" (a read-only config.ini stays as it is).
// A missing local file fails the test and is not created. Success writes nothing.
// Returns whether the database opened.
bool TestDataDbConnection();

class QString;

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
