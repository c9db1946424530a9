#pragma once

#include <QString>
#include <QStringList>

class ProgramFolder;

// Fills the program folder at start-up: its subfolders and default files
// (ProgramFolder::Fill), every database with its tables (a data database that went
// missing from a folder used before is left to the start-up test), and, in a
// user database that did not exist before, the first user "admin". False when something could not
// be made; errors then tells what.
// With keepOpen the databases stay open until ReleaseProgramDatabases(): the
// start opens most of them again, and the first of those opens on the GUI
// thread takes the open connection over; any later one finds the file open
// already, so it neither makes the journal files anew nor, when it closes,
// checkpoints and removes them.
// damaged (when given) receives the paths of the databases that failed because
// their file is not a readable database (see IsUnreadableDatabase); those files
// are left exactly as they are.
bool PrepareProgramFolder(const ProgramFolder& folder, QString* errors = nullptr, bool keepOpen = false,
                          QStringList* damaged = nullptr);
// Closes what PrepareProgramFolder kept open; once the main window holds its
// own connections.
void ReleaseProgramDatabases();
// Removes what a write killed in the middle left in the folder for good: the
// hidden temporary files of every file the program and its tools rewrite
// there (AtomicFile::RemoveLeftovers), none that a writer still holds.
// PrepareProgramFolder does it; gives the paths removed.
QStringList RemoveWriteLeftovers(const ProgramFolder& folder);
