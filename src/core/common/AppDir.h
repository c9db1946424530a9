#pragma once

#include <QString>
#include <QStringView>

// The program folder: configuration (Lang), databases (Data), tools, web copies
// and backups live below it. $CORVANE_HOME when set, else $XDG_DATA_HOME/corvane
// (~/.local/share/corvane). Kept without a trailing slash.
extern QString g_strAppDir;

// Chooses the program folder (keeps g_strAppDir when already set) and fills
// what is missing: its subfolders and the defaults that travel with the program
// (config.ini and the other Lang files). Safe to call again; existing files are
// never overwritten. False when a folder or a default file cannot be created.
bool InitAppDir();

// g_strAppDir + "/" + relative (relative uses '/').
QString AppPath(QStringView relative);

// AppPath("Lang/config.ini")
QString ConfigIniPath();
