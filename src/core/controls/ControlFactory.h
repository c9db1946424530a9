#pragma once

#include "core/controls/ComResult.h"
#include "core/controls/ControlInterfaces.h"
#include "core/controls/TypeLibrary.h"

#include <QLibrary>
#include <QString>
#include <QVariant>

#include <memory>

class ProgramFolder;

// The class registry of the program folder, classes.reg.
QString ControlRegistryPath(const ProgramFolder& folder);

// One control created by a ControlFactory. Owns the control; keeps its module
// loaded while it lives. GUI-thread object, like the control it holds.
class ControlInstance
{
public:
    ControlInstance(IControl* control, TypeLibrary typeLib, const QString& modulePath);
    ~ControlInstance();
    ControlInstance(const ControlInstance&) = delete;
    ControlInstance& operator=(const ControlInstance&) = delete;

    IControl* Control() const { return m_control; }
    QObject* Object() const { return m_control->Object(); }
    const TypeLibrary& TypeLib() const { return m_typeLib; }
    const TypeInterface& Dispatch() const { return m_dispatch; }

    HRESULT Invoke(int dispid, const QVariantList& args = {}, QVariant* result = nullptr);
    HRESULT Invoke(const QString& name, const QVariantList& args = {}, QVariant* result = nullptr);
    HRESULT GetProperty(int dispid, QVariant* value);
    HRESULT PutProperty(int dispid, const QVariant& value);

private:
    IControl* m_control;
    TypeLibrary m_typeLib;
    TypeInterface m_dispatch;
    QLibrary m_module;
};

// Creates controls by class id or ProgID through the class registry only: the
// module that serves a class is the one its registration names, never a path
// that a caller supplies.
class ControlFactory
{
public:
    explicit ControlFactory(QString registryFile);

    // classIdOrProgId: "{C8820A96-...}" or "VANTREL.VantrelCtrl.1". Null with
    // *hr = REGDB_E_CLASSNOTREG when the class is not registered, or the
    // module's failure code.
    std::unique_ptr<ControlInstance> Create(const QString& classIdOrProgId, HRESULT* hr = nullptr) const;

    // An object of a registered class asked for another interface than a
    // control's (a property page by its own class id, a component that draws
    // through an interface of its own). The caller owns *object, of the
    // interface's type; the module stays loaded.
    HRESULT CreateObject(const QString& classIdOrProgId, const QUuid& iid, void** object) const;

    // Class id of a ProgID; REGDB_E_CLASSNOTREG when it is not registered.
    HRESULT ClsidFromProgId(const QString& progId, QUuid* clsid) const;
    // The registered module of a class; empty when the class is not registered.
    QString ModulePath(const QUuid& clsid) const;

private:
    // The registered, self-describing module of a class and its class factory.
    HRESULT ClassFactory(const QString& classIdOrProgId, IClassFactory** factory, TypeLibrary* lib,
                         QString* path) const;

    QString m_registryFile;
};
