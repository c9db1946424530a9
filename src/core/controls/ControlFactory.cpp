/*
 * Turns a class id or ProgID into a registered module path by reading the registry file, checks
 * that the module's plug-in metadata describes that class, and gets the module's class factory
 * through its DllGetClassObject export. Create asks that factory for an IControl and wraps it in a
 * ControlInstance, which owns the control and routes method and property calls through
 * DispatchInvoker using the type library's dispatch interface. CreateObject takes the same path
 * for any interface id and leaves the object to the caller. Each lookup loads the registry file
 * again, so nothing is cached between calls.
 */
#include "core/controls/ControlFactory.h"

#include "core/common/ProgramFolder.h"
#include "core/controls/ControlRegistration.h"
#include "core/controls/DispatchInvoker.h"
#include "core/controls/RegistryFile.h"

#include <QFileInfo>
#include <QPluginLoader>

using namespace Qt::StringLiterals;

QString ControlRegistryPath(const ProgramFolder& folder)
{
    return folder.Path(u"classes.reg");
}

ControlInstance::ControlInstance(IControl* control, TypeLibrary typeLib, const QString& modulePath)
    : m_control(control), m_typeLib(std::move(typeLib)), m_module(modulePath)
{
    // Without a dispatch interface in the library, m_dispatch keeps its default value.
    if (const TypeInterface* itf = m_typeLib.DispatchInterface())
        m_dispatch = *itf;
    // Holds a reference of its own on the already loaded module.
    m_module.load();
}

ControlInstance::~ControlInstance()
{
    // This runs before m_module is destroyed, so the control's destructor code is still mapped
    // when it is called.
    delete m_control;
    // The module stays mapped: other instances or Qt's own plug-in cache may use it.
}

HRESULT ControlInstance::Invoke(int dispid, const QVariantList& args, QVariant* result)
{
    return DispatchInvoker::Invoke(Object(), m_dispatch, dispid, DISPATCH_METHOD, args, result);
}

HRESULT ControlInstance::Invoke(const QString& name, const QVariantList& args, QVariant* result)
{
    // The name is looked up in the type library's names, not in the object's meta-object; a lookup
    // failure code is returned unchanged.
    int dispid = 0;
    const HRESULT hr = DispatchInvoker::GetIDOfName(m_dispatch, name, &dispid);
    if (hr != ComResult::S_OK)
        return hr;
    return Invoke(dispid, args, result);
}

HRESULT ControlInstance::GetProperty(int dispid, QVariant* value)
{
    return DispatchInvoker::Invoke(Object(), m_dispatch, dispid, DISPATCH_PROPERTYGET, {}, value);
}

HRESULT ControlInstance::PutProperty(int dispid, const QVariant& value)
{
    // A put always carries exactly one argument, the count that a property write requires.
    return DispatchInvoker::Invoke(Object(), m_dispatch, dispid, DISPATCH_PROPERTYPUT, {value});
}

ControlFactory::ControlFactory(QString registryFile) : m_registryFile(std::move(registryFile)) {}

HRESULT ControlFactory::ClsidFromProgId(const QString& progId, QUuid* clsid) const
{
    // A fresh load on every call, so a registration written since the last lookup is seen at once.
    RegistryFile reg(m_registryFile);
    if (progId.isEmpty() || !reg.Load())
        return ComResult::REGDB_E_CLASSNOTREG;
    // The registry's text for the key "<ProgID>\CLSID", such as "VANTREL.VantrelCtrl.1\CLSID";
    // empty or malformed text gives a null id.
    const QUuid id = QUuid::fromString(reg.Value(progId + u"\\CLSID"_s));
    if (id.isNull())
        return ComResult::REGDB_E_CLASSNOTREG;
    *clsid = id;
    return ComResult::S_OK;
}

QString ControlFactory::ModulePath(const QUuid& clsid) const
{
    RegistryFile reg(m_registryFile);
    if (clsid.isNull() || !reg.Load())
        return QString();
    return reg.Value(ControlRegistration::ClsidKey(clsid) + u"\\InprocServer32"_s);
}

HRESULT ControlFactory::ClassFactory(const QString& classIdOrProgId, IClassFactory** factory, TypeLibrary* lib,
                                     QString* path) const
{
    // Text that does not parse as an id, such as "VANTREL.VantrelCtrl.1", gives a null QUuid and
    // is then treated as a ProgID.
    QUuid clsid = QUuid::fromString(classIdOrProgId);
    if (clsid.isNull()) {
        const HRESULT hr = ClsidFromProgId(classIdOrProgId, &clsid);
        if (hr != ComResult::S_OK)
            return hr;
    }
    *path = ModulePath(clsid);
    // A relative path is rejected, so the module is never searched for along a library path.
    if (path->isEmpty() || !QFileInfo(*path).isAbsolute() || !QFileInfo(*path).isFile())
        return ComResult::REGDB_E_CLASSNOTREG;
    // The module must describe the class it is registered for: its control or
    // the control's property page, which any container may create on its own.
    *lib = TypeLibrary::FromPluginMetaData(QPluginLoader(*path).metaData());
    if (!lib->Serves(clsid) || !lib->IsComplete())
        return ComResult::CLASS_E_CLASSNOTAVAILABLE;
    QLibrary module(*path);
    // QLibrary::resolve loads the library if it is not loaded yet.
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(module.resolve("DllGetClassObject"));
    if (!getClassObject)
        return ComResult::CLASS_E_CLASSNOTAVAILABLE;
    void* object = nullptr;
    const HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, &object);
    // S_OK with no object becomes E_FAIL, so on S_OK *factory is never null; any other failure
    // code is passed through.
    if (hr != ComResult::S_OK || !object)
        return hr == ComResult::S_OK ? ComResult::E_FAIL : hr;
    *factory = static_cast<IClassFactory*>(object);
    return ComResult::S_OK;
}

std::unique_ptr<ControlInstance> ControlFactory::Create(const QString& classIdOrProgId, HRESULT* hr) const
{
    HRESULT dummy = ComResult::S_OK;
    // result refers to the caller's *hr, or to a local when hr is null, so every step below can
    // write it without a check.
    HRESULT& result = hr ? *hr : dummy;
    IClassFactory* factory = nullptr;
    TypeLibrary lib;
    QString path;
    if ((result = ClassFactory(classIdOrProgId, &factory, &lib, &path)) != ComResult::S_OK)
        return nullptr;
    void* created = nullptr;
    result = factory->CreateInstance(IID_IControl, &created);
    if (result != ComResult::S_OK || !created)
        return nullptr;
    // The instance takes ownership of the control and takes its own reference on the module.
    return std::make_unique<ControlInstance>(static_cast<IControl*>(created), std::move(lib), path);
}

HRESULT ControlFactory::CreateObject(const QString& classIdOrProgId, const QUuid& iid, void** object) const
{
    if (!object)
        return ComResult::E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    TypeLibrary lib;
    QString path;
    HRESULT hr = ClassFactory(classIdOrProgId, &factory, &lib, &path);
    if (hr != ComResult::S_OK)
        return hr;
    // Keeps the module mapped for the object's life (the library is never unloaded).
    QLibrary(path).load();
    hr = factory->CreateInstance(iid, object);
    // Same rule as for the class factory: success must come with an object.
    if (hr == ComResult::S_OK && !*object)
        hr = ComResult::E_FAIL;
    return hr;
}
