/*
 * Reads the [WorkMode] section of config.ini into WorkModeSettings, each key falling back to the
 * struct's own default value.
 */
#include "WorkModeSettings.h"

#include "common/IniFile.h"

using namespace Qt::StringLiterals;

WorkModeSettings WorkModeSettings::Read(const QString& configIniPath)
{
    const IniFile ini(configIniPath);
    WorkModeSettings s;
    s.mode = ini.ReadInt(u"WorkMode", u"mode", s.mode);
    s.port = ini.ReadInt(u"WorkMode", u"port", s.port);
    s.ip = ini.ReadString(u"WorkMode", u"ip", s.ip);
    return s;
}
