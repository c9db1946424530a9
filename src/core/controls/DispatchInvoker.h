#pragma once

#include "core/controls/ComResult.h"
#include "core/controls/TypeLibrary.h"

#include <QVariant>
#include <QVariantList>

class QObject;

// Calls a control's dispatch members by id or name. The members are looked up
// in the type library's dispatch interface; each argument is converted to the
// declared parameter type (numbers out of a byte's or a 32-bit range are
// refused, not wrapped) and the call goes to the method or property of the same
// name on the control's meta-object.
namespace DispatchInvoker {

// The member id of a name (without case); DISP_E_UNKNOWNNAME when there is none.
HRESULT GetIDOfName(const TypeInterface& itf, const QString& name, int* dispid);

// kind: DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT.
// DISP_E_MEMBERNOTFOUND for an unknown id or a kind the member does not have,
// DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW for unfit
// arguments; E_FAIL when the control lacks the member its library declares.
HRESULT Invoke(QObject* object, const TypeInterface& itf, int dispid, int kind,
               const QVariantList& args, QVariant* result = nullptr);

// Converts one value to a type-library type (see TypeLibrary.h).
HRESULT ConvertArgument(const QVariant& value, const QString& type, QVariant* out);

} // namespace DispatchInvoker
