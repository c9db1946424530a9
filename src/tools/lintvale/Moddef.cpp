/*
 * Reads and writes the tool's control.ini through IniFile and wraps the SiteHost calls that Start
 * and Stop chain. It turns host answers into true or false and shows the service-manager errors
 * itself.
 */
#include "tools/lintvale/Moddef.h"

#include "core/common/ProgramFolder.h"
#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "tools/lintvale/LintvaleIds.h"

#include <QFileInfo>
#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace Moddef {

QString ControlIniPath(const ProgramFolder& folder)
{
    return folder.Path(u"Lang/control.ini");
}

QString ReadIniValue(const ProgramFolder& folder, QStringView section, QStringView key, const QString& def)
{
    const QString value = IniFile(ControlIniPath(folder)).ReadString(section, key).trimmed();
    return value.isEmpty() ? def : value;
}

bool WriteIniValue(const ProgramFolder& folder, QStringView section, QStringView key, const QString& value,
                   QString* error)
{
    return IniFile(ControlIniPath(folder)).WriteString(section, key, value, error);
}

bool IsTrueText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    bool number = false;
    // Any whole number decides on its own: " 2 " and "-1" are true, "0" is false. Text that is not
    // a number must be one of the three words.
    const long long value = t.toLongLong(&number);
    if (number)
        return value != 0;
    return t == u"true"_s || t == u"yes"_s || t == u"on"_s;
}

quint16 SitePort(const ProgramFolder& folder)
{
    bool ok = false;
    const int port = ReadIniValue(folder, u"Web", u"Port", QString::number(kDefaultPort)).toInt(&ok);
    // A value out of range or not a number falls back to the default; for example, "70000" or
    // "abc" gives 8080.
    return ok && port >= 1 && port <= 65535 ? quint16(port) : kDefaultPort;
}

QString SiteBind(const ProgramFolder& folder)
{
    const QHostAddress address(ReadIniValue(folder, u"Web", u"Bind", u"0.0.0.0"_s));
    // Anything that is not a literal IP address, such as a host name, becomes 0.0.0.0. A valid
    // address is rewritten in Qt's normal text form.
    return address.isNull() ? u"0.0.0.0"_s : address.toString();
}

bool CheckIisService(SiteHost& host, const QString& serverProgram)
{
    QString error;
    if (!host.Reachable(error)) {
        ShowMessage(LoadResString(LintvaleIds::kStrNoServiceManager).arg(error), LoadResString(LintvaleIds::kStrManagerErrorCaption), MB_OK | MB_ICONERROR);
        return false;
    }
    if (serverProgram.isEmpty())
        return true;
    const QFileInfo program(serverProgram);
    // The path must name a regular file with execute permission.
    if (!program.isFile() || !program.isExecutable()) {
        ShowMessage(LoadResString(LintvaleIds::kStrNoServerProgram).arg(serverProgram), LoadResString(LintvaleIds::kStrManagerErrorCaption), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool DeleteVirtualDir(SiteHost& host, const QString& name, QString& error)
{
    const SiteHost::Removal r = host.Remove(name, error);
    // NotFound counts as success, so a first start with nothing to take down goes ahead.
    return r == SiteHost::Removal::Removed || r == SiteHost::Removal::NotFound;
}

bool CreateVirtualDir(SiteHost& host, const SiteSetup& setup, QString& error)
{
    return host.Create(setup, error);
}

} // namespace Moddef
