#pragma once

#include "core/controls/ControlInterfaces.h"
#include "core/controls/TypeLibrary.h"

#include <QString>

#include <atomic>
#include <functional>

// The module object of one control library: its identities (read from the
// type library it carries as a resource), its two class factories (control and
// property page), the registration entry points and the count of live objects
// that decides whether the library may be unloaded.
class ControlModule
{
public:
    using ControlMaker = std::function<IControl*()>;
    using PageMaker = std::function<IPropertyPage*()>;

    // module: the resource module name ("vantrel"); its type library is
    // :/<module>/typelib.json, its texts :/<module>/strings and :/<module>/ui.
    ControlModule(QString module, ControlMaker makeControl, PageMaker makePage);
    ControlModule(const ControlModule&) = delete;
    ControlModule& operator=(const ControlModule&) = delete;

    const QString& Name() const { return m_module; }
    const TypeLibrary& TypeLib() const { return m_typeLib; }
    // This library's own file.
    static QString ModulePath();

    HRESULT RegisterServer(const QString& registryFile) const;
    HRESULT UnregisterServer(const QString& registryFile) const;
    HRESULT GetClassObject(const QUuid& clsid, const QUuid& iid, void** object);
    HRESULT CanUnloadNow() const;

    // Numbered text of the module's own table in the running language.
    QString String(unsigned id) const;
    QString DialogText(int dialog, int control) const;

    // Live controls and pages; objects tell their module when they come and go.
    void ObjectCreated() { ++m_objects; }
    void ObjectDestroyed() { --m_objects; }

private:
    class Factory : public IClassFactory
    {
    public:
        Factory(ControlModule& module, bool page) : m_module(module), m_page(page) {}
        HRESULT CreateInstance(const QUuid& iid, void** object) override;
        HRESULT LockServer(bool lock) override;

    private:
        ControlModule& m_module;
        bool m_page;
    };

    QString m_module;
    ControlMaker m_makeControl;
    PageMaker m_makePage;
    TypeLibrary m_typeLib;
    Factory m_controlFactory{*this, false};
    Factory m_pageFactory{*this, true};
    std::atomic<int> m_objects{0};
    std::atomic<int> m_locks{0};
};

// The user-interface language of the running program as a control sees it
// (the default locale that the program chose at start-up): 0 Chinese, 1 English.
int ControlLanguage();

// Defines the library's four exported entry points over its module object
// (a function returning ControlModule&).
#define CORVANE_CONTROL_MODULE_EXPORTS(moduleFn)                                                     \
    extern "C" {                                                                                      \
    Q_DECL_EXPORT HRESULT DllRegisterServer(const char16_t* registryFile);                            \
    Q_DECL_EXPORT HRESULT DllUnregisterServer(const char16_t* registryFile);                          \
    Q_DECL_EXPORT HRESULT DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object);     \
    Q_DECL_EXPORT HRESULT DllCanUnloadNow();                                                          \
    HRESULT DllRegisterServer(const char16_t* registryFile)                                           \
    {                                                                                                 \
        return moduleFn().RegisterServer(QString::fromUtf16(registryFile));                           \
    }                                                                                                 \
    HRESULT DllUnregisterServer(const char16_t* registryFile)                                         \
    {                                                                                                 \
        return moduleFn().UnregisterServer(QString::fromUtf16(registryFile));                         \
    }                                                                                                 \
    HRESULT DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object)                    \
    {                                                                                                 \
        if (!clsid || !iid || !object)                                                                \
            return ComResult::E_POINTER;                                                              \
        return moduleFn().GetClassObject(*clsid, *iid, object);                                       \
    }                                                                                                 \
    HRESULT DllCanUnloadNow() { return moduleFn().CanUnloadNow(); }                                   \
    }
