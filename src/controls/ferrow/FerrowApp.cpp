/*
 * Creates the module once, on first call; its factories make the read-out meter control and an
 * empty property page, both bound to it.
 */
#include "controls/ferrow/FerrowApp.h"

#include "controls/api/EmptyPropPage.h"
#include "controls/ferrow/FerrowCtrl.h"

ControlModule& FerrowModule()
{
    static ControlModule module(
        QStringLiteral("ferrow"), [] { return static_cast<IControl*>(new CFerrowCtrl(FerrowModule())); },
        [] { return static_cast<IPropertyPage*>(new CEmptyPropPage(FerrowModule())); });
    return module;
}

CORVANE_CONTROL_MODULE_EXPORTS(FerrowModule)
