#pragma once

#include "tools/lintvale/SiteHost.h"

#include <QString>
#include <QStringView>

class ProgramFolder;

// The tool's shared helpers: its settings file <program folder>/Lang/control.ini
// and the steps that publish and withdraw the site through a SiteHost.
namespace Moddef {

inline constexpr quint16 kDefaultPort = 8080;

QString ControlIniPath(const ProgramFolder& folder);
// The value, trimmed; def when it is missing or empty.
QString ReadIniValue(const ProgramFolder& folder, QStringView section, QStringView key, const QString& def);
// False, with the reason, when the file cannot be written (it stays as it was).
bool WriteIniValue(const ProgramFolder& folder, QStringView section, QStringView key, const QString& value,
                   QString* error = nullptr);

// [Set] SaveWeb as a truth value: a number other than 0, or "true"/"yes"/"on";
// anything else (absent, empty, "0", a word) is false.
bool IsTrueText(const QString& text);

// [Web] Port (1 … 65535, else 8080) and [Web] Bind (an IP address, else 0.0.0.0).
quint16 SitePort(const ProgramFolder& folder);
QString SiteBind(const ProgramFolder& folder);

// Whether the service manager answers and the site server program can be run;
// a failure shows string 120 or 121 under string 117. An empty program is not
// checked (taking a site down needs no program).
bool CheckIisService(SiteHost& host, const QString& serverProgram);
// Takes the site of that name down. True when it is gone or never was; false when
// it could not be removed or is not ours (error says why).
bool DeleteVirtualDir(SiteHost& host, const QString& name, QString& error);
// Creates and starts the site; true once it answers.
bool CreateVirtualDir(SiteHost& host, const SiteSetup& setup, QString& error);

} // namespace Moddef
