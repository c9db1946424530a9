#pragma once

// The start-up test of the data database that config.ini [DB] chooses, run before
// the main window exists. A database that cannot be opened is reported (string 387
// with the database's text, or 389) and config.ini is switched back to the local
// file: [DB] dbtype "0", MenuID "32805" (a read-only config.ini stays as it is).
// A missing local file fails the test and is not created. Success writes nothing.
// Returns whether the database opened.
bool TestDataDbConnection();
