#pragma once

#include <QString>

// Fills the program folder at start-up: its subfolders and default files
// (InitAppDir), every database with its tables (a data database that went
// missing from a folder used before is left to the start-up test), and, in a
// user database that did not exist before, the first user "admin". False when something could not
// be made; errors then tells what.
// With keepOpen the databases stay open until ReleaseProgramDatabases(): the
// start opens most of them again, and a file that is open already opens
// without making its journal files anew and closes without a checkpoint and
// their removal.
bool PrepareProgramFolder(QString* errors = nullptr, bool keepOpen = false);
// Closes what PrepareProgramFolder kept open; once the main window holds its
// own connections.
void ReleaseProgramDatabases();
