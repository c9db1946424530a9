#pragma once

#include "core/controls/ComResult.h"

#include <QVariant>
#include <QVariantList>

// Where the real-time page's dispatch calls go: a hosted control, or a
// recorder in the tests. kind is DISPATCH_METHOD or DISPATCH_PROPERTYPUT.
class DispatchTarget
{
public:
    virtual ~DispatchTarget() = default;
    virtual HRESULT Call(int dispid, int kind, const QVariantList& args, QVariant* result = nullptr) = 0;
};
