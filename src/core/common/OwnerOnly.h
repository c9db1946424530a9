#pragma once

#include <QString>

// Files and folders the program makes hold its configuration, measured data and
// password hashes: nobody but the user who runs it reads them.
namespace OwnerOnly {

// Creates the folder and every missing parent with mode 0700 (folders that exist
// keep theirs). False when one cannot be made.
bool MakePath(const QString& folder);

// Creates an empty file with mode 0600; an existing file is left as it is.
// False when it neither exists nor can be made.
bool CreateFile(const QString& path);

// Restricts an existing file to 0600.
bool Restrict(const QString& path);

} // namespace OwnerOnly
