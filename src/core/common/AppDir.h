#pragma once

#include "core/common/ProgramFolder.h"

#include <QString>
#include <QStringView>

class CLogFile;

// Being replaced by the ProgramFolder and CLogFile that a start hands on.
extern QString g_strAppDir;

bool InitAppDir();
QString AppPath(QStringView relative);
QString ConfigIniPath();
ProgramFolder AppFolder();
CLogFile& AppLog();
