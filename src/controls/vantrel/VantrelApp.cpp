/*
 * Defines the single module object of the wind rose; its factories create controls and property
 * pages bound to that same module.
 */
#include "controls/vantrel/VantrelApp.h"

#include "controls/vantrel/VantrelCtrl.h"
#include "controls/vantrel/VantrelPropPage.h"

ControlModule& VantrelModule()
{
    static ControlModule module(
        QStringLiteral("vantrel"), [] { return static_cast<IControl*>(new CVantrelCtrl(VantrelModule())); },
        [] { return static_cast<IPropertyPage*>(new CVantrelPropPage(VantrelModule())); });
    return module;
}

CORVANE_CONTROL_MODULE_EXPORTS(VantrelModule)
