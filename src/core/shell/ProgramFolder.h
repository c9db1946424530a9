#pragma once

#include <QString>

// Fills the program folder at start-up: its subfolders and default files
// (InitAppDir), every database with its tables (a data database that went
// missing from a folder used before is left to the start-up test), and, in a
// user database that did not exist before, the first user "admin". False when something could not
// be made; errors then tells what.
bool PrepareProgramFolder(QString* errors = nullptr);
