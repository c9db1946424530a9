#pragma once

#include <QString>

// The name of a spool folder in the names of its streams (the marks' writers),
// kept in the folder's "spool.id" together with the machine and the folder it
// was made for. A run forgets the marks of its folder's earlier runs, never
// another folder's: a folder copied to another machine or to another place,
// whose copy may write to the same server, gets a name of its own there.
// `fallback` when the file cannot be written.
QString SpoolTag(const QString& dir, const QString& fallback);
