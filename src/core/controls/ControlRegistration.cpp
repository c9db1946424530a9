#include "core/controls/ControlRegistration.h"

#include "core/common/AtomicFile.h"
#include "core/controls/RegistryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// MiscStatus of a control: activate when visible, set client site first,
// inside-out, cannot link inside, recompose on resize.
constexpr int kControlMiscStatus = 0x20191;
// Class of the standard dispatch marshaller that dispatch interfaces name.
constexpr QStringView kDispatchProxy = u"{00020424-0000-0000-C000-000000000046}";

// Serialises registration between processes (the tool and the host). A
// draft is its registrar's alone, which holds the registry's lock meanwhile.
class RegistryLock
{
public:
    explicit RegistryLock(const QString& registryFile)
    {
        if (ControlRegistration::IsDraft(registryFile))
            return;
        m_lock.emplace(registryFile + u".lock"_s);
        m_lock->setStaleLockTime(10000);
        m_locked = m_lock->tryLock(10000);
    }
    bool locked() const { return m_locked; }
    // Not taken because another holds it (not because it could not be made).
    bool heldByAnother() const { return !m_locked && m_lock && m_lock->error() == QLockFile::LockFailedError; }

private:
    std::optional<QLockFile> m_lock;
    bool m_locked = true;
};

void WriteTypeLib(RegistryFile& reg, const ModuleIdentity& module)
{
    const TypeLibrary& lib = module.typeLib;
    const QString libKey = ControlRegistration::TypeLibKey(lib.uuid) + u'\\' + lib.version;
    reg.SetValue(libKey, QString(), lib.helpString);
    reg.SetValue(libKey + u"\\0\\elf"_s, QString(), module.modulePath);
    reg.SetValue(libKey + u"\\FLAGS"_s, QString(), u"2"_s); // control
    reg.SetValue(libKey + u"\\HELPDIR"_s, QString(), QFileInfo(module.modulePath).absolutePath());
    for (const TypeInterface& itf : lib.interfaces) {
        const QString key = ControlRegistration::InterfaceKey(itf.uuid);
        reg.SetValue(key, QString(), itf.name);
        reg.SetValue(key + u"\\ProxyStubClsid32"_s, QString(), kDispatchProxy.toString());
        reg.SetValue(key + u"\\TypeLib"_s, QString(), ControlRegistration::GuidText(lib.uuid));
        reg.SetValue(key + u"\\TypeLib"_s, u"Version"_s, lib.version);
    }
}

void WriteClasses(RegistryFile& reg, const ModuleIdentity& module)
{
    const TypeLibrary& lib = module.typeLib;
    const QString clsid = ControlRegistration::GuidText(lib.clsid);
    reg.SetValue(lib.progId, QString(), module.controlTypeName);
    reg.SetValue(lib.progId + u"\\CLSID"_s, QString(), clsid);

    const QString key = ControlRegistration::ClsidKey(lib.clsid);
    reg.SetValue(key, QString(), module.controlTypeName);
    reg.SetValue(key + u"\\ProgID"_s, QString(), lib.progId);
    reg.SetValue(key + u"\\InprocServer32"_s, QString(), module.modulePath);
    reg.SetValue(key + u"\\InprocServer32"_s, u"ThreadingModel"_s, u"Apartment"_s);
    reg.SetValue(key + u"\\ToolboxBitmap32"_s, QString(), module.modulePath + u", 1"_s);
    reg.SetValue(key + u"\\MiscStatus"_s, QString(), u"0"_s);
    reg.SetValue(key + u"\\MiscStatus\\1"_s, QString(), QString::number(kControlMiscStatus));
    reg.CreateKey(key + u"\\Control"_s);
    reg.SetValue(key + u"\\TypeLib"_s, QString(), ControlRegistration::GuidText(lib.uuid));
    reg.SetValue(key + u"\\Version"_s, QString(), lib.version);

    if (lib.pageClsid.isNull())
        return;
    const QString page = ControlRegistration::ClsidKey(lib.pageClsid);
    reg.SetValue(page, QString(), module.pageTypeName);
    reg.SetValue(page + u"\\InprocServer32"_s, QString(), module.modulePath);
}

// Where a registry goes: the registry itself to the disk, a draft only whole.
AtomicFile::Sync SyncOf(const QString& registryFile)
{
    return ControlRegistration::IsDraft(registryFile) ? AtomicFile::Sync::None : AtomicFile::Sync::ToDisk;
}

constexpr QStringView kDraftSuffix = u".draft";

} // namespace

namespace ControlRegistration {

QString DraftPath(const QString& registryFile)
{
    const QFileInfo registry(registryFile);
    return registry.absolutePath() + u"/."_s + registry.fileName() + kDraftSuffix;
}

bool IsDraft(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(u'.') && name.endsWith(kDraftSuffix);
}

QString GuidText(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

QString ClsidKey(const QUuid& clsid)
{
    return u"CLSID\\"_s + GuidText(clsid);
}

QString TypeLibKey(const QUuid& libid)
{
    return u"TypeLib\\"_s + GuidText(libid);
}

QString InterfaceKey(const QUuid& iid)
{
    return u"Interface\\"_s + GuidText(iid);
}

QString RegistryWriteProblem(const QString& registryFile)
{
    // A lock that could not even be made (a full disk) holds nobody off:
    // the write itself then says why.
    RegistryLock lock(registryFile);
    if (lock.heldByAnother())
        return u"another program holds it"_s;
    QString error;
    QFile file(registryFile);
    // None yet: an empty one, as none reads.
    if (!file.exists())
        return RegistryFile(registryFile).Save(&error) ? QString() : error;
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // The same bytes: nothing changes but where they are kept.
    return AtomicFile::Replace(registryFile, file.readAll(), &error) ? QString() : error;
}

HRESULT RegisterModule(const QString& registryFile, const ModuleIdentity& module)
{
    RegistryLock lock(registryFile);
    RegistryFile reg(registryFile);
    if (!lock.locked() || !module.typeLib.IsComplete() || !reg.Load())
        return ComResult::SELFREG_E_TYPELIB;
    // One write for both: a registry that cannot take it holds neither.
    WriteTypeLib(reg, module);
    WriteClasses(reg, module);
    return reg.Save(nullptr, SyncOf(registryFile)) ? ComResult::S_OK : ComResult::SELFREG_E_TYPELIB;
}

HRESULT UnregisterModule(const QString& registryFile, const ModuleIdentity& module)
{
    RegistryLock lock(registryFile);
    RegistryFile reg(registryFile);
    const TypeLibrary& lib = module.typeLib;
    const QString libKey = TypeLibKey(lib.uuid);
    if (!lock.locked() || !reg.Load() || !reg.KeyExists(libKey + u'\\' + lib.version))
        return ComResult::SELFREG_E_TYPELIB;
    reg.DeleteTree(libKey + u'\\' + lib.version);
    reg.DeleteIfEmpty(libKey);
    for (const TypeInterface& itf : lib.interfaces)
        reg.DeleteTree(InterfaceKey(itf.uuid));
    reg.DeleteTree(ClsidKey(lib.clsid));
    reg.DeleteTree(lib.progId);
    if (!lib.pageClsid.isNull())
        reg.DeleteTree(ClsidKey(lib.pageClsid));
    return reg.Save(nullptr, SyncOf(registryFile)) ? ComResult::S_OK : ComResult::SELFREG_E_TYPELIB;
}

} // namespace ControlRegistration
