/*
 * Creates, once, the curve chart library's module, which makes chart controls and an empty
 * property page bound to that same module.
 */
#include "controls/grelmot/GrelmotApp.h"

#include "controls/api/EmptyPropPage.h"
#include "controls/grelmot/GrelmotCtrl.h"

ControlModule& GrelmotModule()
{
    static ControlModule module(
        QStringLiteral("grelmot"), [] { return static_cast<IControl*>(new CGrelmotCtrl(GrelmotModule())); },
        [] { return static_cast<IPropertyPage*>(new CEmptyPropPage(GrelmotModule())); });
    return module;
}

CORVANE_CONTROL_MODULE_EXPORTS(GrelmotModule)
