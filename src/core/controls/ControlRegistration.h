#pragma once

#include "core/controls/ComResult.h"
#include "core/controls/TypeLibrary.h"

#include <QString>

// What a control module's registration writes into the class registry and
// removes again: its type library and interfaces, its control class (with its
// ProgID) and its property page class.
struct ModuleIdentity {
    TypeLibrary typeLib;
    QString modulePath;      // absolute path of the module library
    QString controlTypeName; // "Vantrel Control"
    QString pageTypeName;    // "Vantrel Property Page"
};

namespace ControlRegistration {

// The type library and both classes, in one write of the registry (none
// when it holds them already): SELFREG_E_TYPELIB when the library is
// incomplete or the registry cannot be written, and then nothing is written;
// S_OK otherwise.
HRESULT RegisterModule(const QString& registryFile, const ModuleIdentity& module);
// Removes the type library and the classes' keys in one write: SELFREG_E_TYPELIB
// when the library is not registered or the registry cannot be written.
HRESULT UnregisterModule(const QString& registryFile, const ModuleIdentity& module);

// Why the class registry cannot be written now (the system's reason, such
// as a full disk, or that another program holds it), found by writing it
// back as it is; empty when it can be. A registration that failed tells its
// reason by it.
QString RegistryWriteProblem(const QString& registryFile);

// The draft of a registry that a registration of several modules writes
// into (ControlRegistrar), hidden beside it: the registrar puts it in the
// registry's place in one write, so the modules' writes of it wait for no sync.
QString DraftPath(const QString& registryFile);
bool IsDraft(const QString& path);

// Key paths below the classes root.
QString ClsidKey(const QUuid& clsid);
QString TypeLibKey(const QUuid& libid);
QString InterfaceKey(const QUuid& iid);

// Braced upper-case form, as registry keys write class ids.
QString GuidText(const QUuid& id);

} // namespace ControlRegistration
