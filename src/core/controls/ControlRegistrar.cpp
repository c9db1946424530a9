#include "core/controls/ControlRegistrar.h"

#include "core/common/IniFile.h"
#include "core/controls/ControlInterfaces.h"
#include "core/controls/RegistryFile.h"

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
    // The map component lives in a folder of its own beside the controls.
    for (const char16_t* name : {u"Vantrel", u"Ferrow", u"Keswyn", u"Dunmarl", u"Grelmot", u"Gmap/Gmap"})
        modules << QDir(folder).absoluteFilePath(QString::fromUtf16(name) + u".so"_s);
    return modules;
}

namespace {

// The module files the registry's classes are served from.
QStringList RegisteredModules(const QString& registryFile)
{
    RegistryFile reg(registryFile);
    QStringList modules;
    if (!reg.Load())
        return modules;
    for (const QString& key : reg.Keys()) {
        if (key.endsWith(u"\\InprocServer32"_s, Qt::CaseInsensitive))
            modules << QFileInfo(reg.Value(key)).absoluteFilePath();
    }
    return modules;
}

} // namespace

bool RegisterControlsOnce(const QString& regocxIni, const QString& registryFile, const QStringList& modules)
{
    IniFile ini(regocxIni);
    if (ini.ReadInt(u"OCX", u"reg", 0) == 1) {
        // A folder registered by an older program still gets the modules that
        // came later; the ones already there are not run again.
        const QStringList known = RegisteredModules(registryFile);
        bool ok = true;
        for (const QString& module : modules) {
            if (QFileInfo::exists(module) && !known.contains(QFileInfo(module).absoluteFilePath()))
                ok = RunEntryPoint(module, registryFile, false) == ComResult::S_OK && ok;
        }
        return ok;
    }
    bool ok = true;
    for (const QString& module : modules)
        ok = RunEntryPoint(module, registryFile, false) == ComResult::S_OK && ok;
    // Not noted, the next start registers them again.
    const bool noted = ini.WriteString(u"OCX", u"reg", ok ? u"1"_s : u"0"_s);
    return ok && noted;
}

} // namespace ControlRegistrar
