/*
 * Runs modules' registration entry points against a hidden draft copy of the registry while
 * holding a lock file that keeps other processes out, then puts the draft in the registry's place
 * only when its bytes changed. Steps run in this order: lock, copy the registry to the draft, call
 * each module with the draft's path, read the draft back, replace the registry, remove the draft.
 * RegisterControlsOnce uses the [OCX] reg flag of regocx.ini to register once per folder; once the
 * flag is set, it still registers modules whose paths no InprocServer32 value in the registry
 * names.
 */
#include "core/controls/ControlRegistrar.h"

#include "core/common/AtomicFile.h"
#include "core/common/IniFile.h"
#include "core/controls/ControlInterfaces.h"
#include "core/controls/ControlRegistration.h"
#include "core/controls/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLockFile>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

HRESULT CallEntryPoint(const QString& modulePath, const QString& registryFile, bool unregister)
{
    QLibrary module(modulePath);
    if (!module.load())
        return ComResult::E_FAIL;
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<DllRegisterServerFn>(module.resolve(name));
    if (!entry)
        return ComResult::E_FAIL;
    // The UTF-16 buffer stays valid for the call because registryFile outlives it.
    return entry(reinterpret_cast<const char16_t*>(registryFile.utf16()));
}

// The registry's content; a missing file is an empty one.
std::optional<QByteArray> ReadAll(const QString& path)
{
    QFile file(path);
    // An existing file that cannot be read gives nullopt, and the whole registration then fails.
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    if (!file.exists())
        return QByteArray();
    return std::nullopt;
}

} // namespace

namespace ControlRegistrar {

QList<HRESULT> RunEntryPoints(const QStringList& modulePaths, const QString& registryFile, bool unregister)
{
    QList<HRESULT> results;
    for (const QString& path : modulePaths)
        results.append(QFileInfo(path).isAbsolute() ? ComResult::S_OK : ComResult::E_INVALIDARG);
    QLockFile lock(registryFile + u".lock"_s);
    lock.setStaleLockTime(10000);
    const QString draft = ControlRegistration::DraftPath(registryFile);
    // tryLock waits up to 10 s, and a lock older than 10 s counts as stale. On a timeout, before
    // is nullopt and nothing runs.
    const std::optional<QByteArray> before = lock.tryLock(10000) ? ReadAll(registryFile) : std::nullopt;
    QFile draftFile(draft);
    // A draft only, whole or not there: no sync.
    bool ok = before && draftFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && draftFile.write(*before) == before->size() && draftFile.flush();
    draftFile.close();
    // Modules run in list order; a failing module does not stop the rest. The loop is skipped when
    // the draft could not be written in full.
    for (qsizetype i = 0; ok && i < modulePaths.size(); ++i) {
        if (results[i] == ComResult::S_OK)
            results[i] = CallEntryPoint(modulePaths[i], draft, unregister);
    }
    if (ok) {
        const std::optional<QByteArray> after = ReadAll(draft);
        // Unchanged bytes, as when every module was already registered, mean no write at all.
        ok = after && (*after == *before || AtomicFile::Replace(registryFile, *after));
    }
    // The draft is removed on every path, including failure.
    QFile::remove(draft);
    for (HRESULT& result : results) {
        // Only modules that had succeeded are marked; their own failure codes stay as they were.
        if (!ok && result == ComResult::S_OK)
            result = ComResult::SELFREG_E_TYPELIB;
    }
    return results;
}

HRESULT RunEntryPoint(const QString& modulePath, const QString& registryFile, bool unregister)
{
    return RunEntryPoints({modulePath}, registryFile, unregister).constFirst();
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
        // Property page classes name their module too, so a module can appear more than once;
        // paths are made absolute so they compare with the callers'.
        if (key.endsWith(u"\\InprocServer32"_s, Qt::CaseInsensitive))
            modules << QFileInfo(reg.Value(key)).absoluteFilePath();
    }
    return modules;
}

bool AllDone(const QList<HRESULT>& results)
{
    // An empty list counts as all done.
    return std::all_of(results.cbegin(), results.cend(), [](HRESULT hr) { return hr == ComResult::S_OK; });
}

} // namespace

bool RegisterControlsOnce(const QString& regocxIni, const QString& registryFile, const QStringList& modules)
{
    IniFile ini(regocxIni);
    if (ini.ReadInt(u"OCX", u"reg", 0) == 1) {
        // A folder registered by an older program still gets the modules that
        // came later; the ones already there are not run again.
        const QStringList known = RegisteredModules(registryFile);
        QStringList later;
        for (const QString& module : modules) {
            // In this branch, missing module files are skipped instead of failing with E_FAIL.
            if (QFileInfo::exists(module) && !known.contains(QFileInfo(module).absoluteFilePath()))
                later.append(module);
        }
        return later.isEmpty() || AllDone(RunEntryPoints(later, registryFile, false));
    }
    // No flag yet: every module runs, including missing files, which fail and keep the flag at 0.
    const bool ok = AllDone(RunEntryPoints(modules, registryFile, false));
    // Not noted, the next start registers them again.
    const bool noted = ini.WriteString(u"OCX", u"reg", ok ? u"1"_s : u"0"_s);
    return ok && noted;
}

} // namespace ControlRegistrar
