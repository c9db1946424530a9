/*
 * Creates, once, the scale meter library's module, which makes scale meter controls and an empty
 * property page bound to that module.
 */
#include "controls/keswyn/KeswynApp.h"

#include "controls/api/EmptyPropPage.h"
#include "controls/keswyn/KeswynCtrl.h"

ControlModule& KeswynModule()
{
    static ControlModule module(
        QStringLiteral("keswyn"), [] { return static_cast<IControl*>(new CKeswynCtrl(KeswynModule())); },
        [] { return static_cast<IPropertyPage*>(new CEmptyPropPage(KeswynModule())); });
    return module;
}

CORVANE_CONTROL_MODULE_EXPORTS(KeswynModule)
