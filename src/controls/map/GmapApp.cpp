/*
 * Exposes the map component as a loadable module through four exported entry points. Registration
 * and unregistration pass the module identity, built from the type library read out of the
 * resources, to ControlRegistration. DllGetClassObject hands out one process-wide factory, and
 * that factory makes a new CMapComponent on every call, whichever of the two interfaces is asked
 * for. DllCanUnloadNow lets the module go only when no component instance is alive and the factory
 * holds no locks.
 */
#include "controls/map/GmapApp.h"

#include "controls/api/ControlModule.h"
#include "controls/map/MapComponent.h"
#include "core/controls/ControlRegistration.h"

#include <QFile>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

const TypeLibrary& MapTypeLib()
{
    // The resource is read once, on first use; if it cannot be opened, a default-constructed
    // library is kept for the rest of the process.
    static const TypeLibrary lib = [] {
        QFile file(u":/map/typelib.json"_s);
        return file.open(QIODevice::ReadOnly) ? TypeLibrary::FromJson(QJsonDocument::fromJson(file.readAll()).object())
                                              : TypeLibrary();
    }();
    return lib;
}

ModuleIdentity Identity()
{
    return ModuleIdentity{MapTypeLib(), ControlModule::ModulePath(), u"Station map component"_s, QString()};
}

// Serves both interfaces; each call makes a map instance of its own.
class MapClassFactory : public IClassFactory
{
public:
    // The pointer is cleared before the interface check, so a caller that gets E_NOINTERFACE also
    // sees null. The cast to the requested base makes the returned pointer point at that
    // interface's part of the object.
    HRESULT CreateInstance(const QUuid& iid, void** object) override
    {
        if (!object)
            return ComResult::E_POINTER;
        *object = nullptr;
        if (iid == IID_IMapView)
            *object = static_cast<IMapView*>(new CMapComponent);
        else if (iid == IID_IMapMarkers)
            *object = static_cast<IMapMarkers*>(new CMapComponent);
        else
            return ComResult::E_NOINTERFACE;
        return ComResult::S_OK;
    }
    HRESULT LockServer(bool lock) override
    {
        // The counter is atomic, and DllCanUnloadNow refuses to unload while it is nonzero.
        m_locks += lock ? 1 : -1;
        return ComResult::S_OK;
    }
    int Locks() const { return m_locks; }

private:
    std::atomic<int> m_locks{0};
};

MapClassFactory& Factory()
{
    static MapClassFactory factory;
    return factory;
}

} // namespace

extern "C" {
Q_DECL_EXPORT HRESULT DllRegisterServer(const char16_t* registryFile);
Q_DECL_EXPORT HRESULT DllUnregisterServer(const char16_t* registryFile);
Q_DECL_EXPORT HRESULT DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object);
Q_DECL_EXPORT HRESULT DllCanUnloadNow();

HRESULT DllRegisterServer(const char16_t* registryFile)
{
    return ControlRegistration::RegisterModule(QString::fromUtf16(registryFile), Identity());
}

HRESULT DllUnregisterServer(const char16_t* registryFile)
{
    return ControlRegistration::UnregisterModule(QString::fromUtf16(registryFile), Identity());
}

HRESULT DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object)
{
    if (!clsid || !iid || !object)
        return ComResult::E_POINTER;
    *object = nullptr;
    if (*iid != IID_IClassFactory)
        return ComResult::E_NOINTERFACE;
    // The factory is given out only when both the requested class and the class named in the
    // embedded type library are the map component.
    if (*clsid != CLSID_MapComponent || MapTypeLib().clsid != CLSID_MapComponent)
        return ComResult::CLASS_E_CLASSNOTAVAILABLE;
    *object = static_cast<IClassFactory*>(&Factory());
    return ComResult::S_OK;
}

HRESULT DllCanUnloadNow()
{
    // S_FALSE keeps the module loaded while any instance lives or the factory is locked.
    return CMapComponent::Live() == 0 && Factory().Locks() == 0 ? ComResult::S_OK : ComResult::S_FALSE;
}
}
