#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DbConnection;
class ProgramFolder;

// The SQLite databases of a program folder. At start-up, right after the folder
// itself, every one gets the tables it lacks. A new program folder gets every
// database, empty; in a folder that was there before, a missing data database
// stays missing, so that the start-up test of the data database reports it.
namespace ProgramDatabases {

// Relative paths of the files, in the program folder's '/' form.
QStringList Files();

// False when a database cannot be created or opened; errors (one line per file,
// with its path) then tells which and why. With `kept` the open connections
// of the files the start opens again are handed over there instead of being
// closed; the others are checked on a thread of their own meanwhile.
bool Init(const ProgramFolder& folder, QString* errors = nullptr, bool newFolder = true,
          std::vector<std::unique_ptr<DbConnection>>* kept = nullptr);

} // namespace ProgramDatabases
