#pragma once

#include "core/controls/ComResult.h"

#include <QUuid>

class QObject;
class QPainter;
class QRect;
class QWidget;

// What a control module hands to its container. A module is a shared library
// with four exported entry points (below); the container creates objects only
// through the class factory that DllGetClassObject returns for a class id.

// A created control. Its dispatch members are the methods (Q_INVOKABLE) and
// properties of Object()'s meta-object, named as in the module's type library;
// Object() emits invalidated(bool erase) whenever the control wants repainting.
class IControl
{
public:
    virtual ~IControl() = default;
    virtual QObject* Object() = 0;
    // Paints the whole bounds in one piece; a null painter paints nothing.
    virtual void OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) = 0;
    // The "Properties" verb: the control's property pages, modal over parent.
    virtual void DoPropertiesVerb(QWidget* parent) = 0;
};

// A property page object: its page widget edits the properties of one control.
class IPropertyPage
{
public:
    virtual ~IPropertyPage() = default;
    virtual QWidget* CreatePage(QWidget* parent) = 0;
    // The control whose properties the page shows; read into the page's fields.
    virtual void SetObject(QObject* control) = 0;
    // Writes the page's fields back into the control.
    virtual bool Apply() = 0;
};

class IClassFactory
{
public:
    // The interface id names what *object receives: IID_IControl or IID_IPropertyPage.
    virtual HRESULT CreateInstance(const QUuid& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    virtual ~IClassFactory() = default;
};

inline const QUuid IID_IControl{0x5d1f6a2e, 0x7c41, 0x4b0e, 0x9a, 0x53, 0x2e, 0x61, 0x0c, 0x8b, 0x47, 0xd1};
inline const QUuid IID_IPropertyPage{0x8b3e02c4, 0x19d7, 0x4f6a, 0xb2, 0x8e, 0x74, 0x0a, 0x5c, 0x3d, 0x96, 0x1f};
inline const QUuid IID_IClassFactory{0x00000001, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The module's exported entry points. The registry file is the class registry
// of the program folder that registration writes into.
extern "C" {
using DllRegisterServerFn = HRESULT (*)(const char16_t* registryFile);
using DllUnregisterServerFn = HRESULT (*)(const char16_t* registryFile);
using DllGetClassObjectFn = HRESULT (*)(const QUuid* clsid, const QUuid* iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
}
