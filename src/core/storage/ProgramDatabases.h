#pragma once

#include <QString>
#include <QStringList>

// The SQLite databases of the program folder. At start-up, right after the folder
// itself, every one that is missing is created with its tables (and one that lacks
// tables gets them), so that a new installation starts with empty databases.
namespace ProgramDatabases {

// Relative paths of the files, in the program folder's '/' form.
QStringList Files();

// False when a database cannot be created or opened; errors (one line per file,
// with its path) then tells which and why.
bool Init(QString* errors = nullptr);

} // namespace ProgramDatabases
