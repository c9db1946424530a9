#include "core/controls/ControlRegistrar.h"

#include "core/common/IniFile.h"
#include "core/controls/ControlInterfaces.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace ControlRegistrar {

HRESULT RunEntryPoint(const QString& modulePath, const QString& registryFile, bool unregister)
{
    if (!QFileInfo(modulePath).isAbsolute())
        return ComResult::E_INVALIDARG;
    QLibrary module(modulePath);
    if (!module.load())
        return ComResult::E_FAIL;
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<DllRegisterServerFn>(module.resolve(name));
    if (!entry)
        return ComResult::E_FAIL;
    return entry(reinterpret_cast<const char16_t*>(registryFile.utf16()));
}

QStringList DisplayControlModules(const QString& folder)
{
    QStringList modules;
    for (const char16_t* name : {u"Vantrel", u"Ferrow", u"Keswyn", u"Dunmarl", u"Grelmot"})
        modules << QDir(folder).absoluteFilePath(QString::fromUtf16(name) + u".so"_s);
    return modules;
}

bool RegisterControlsOnce(const QString& regocxIni, const QString& registryFile, const QStringList& modules)
{
    IniFile ini(regocxIni);
    if (ini.ReadInt(u"OCX", u"reg", 0) == 1)
        return true;
    bool ok = true;
    for (const QString& module : modules)
        ok = RunEntryPoint(module, registryFile, false) == ComResult::S_OK && ok;
    ini.WriteString(u"OCX", u"reg", ok ? u"1"_s : u"0"_s);
    return ok;
}

} // namespace ControlRegistrar
