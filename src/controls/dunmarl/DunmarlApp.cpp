/*
 * Creates the module once, on first call; its factories make the round meter control and an empty
 * property page, both bound to it.
 */
#include "controls/dunmarl/DunmarlApp.h"

#include "controls/api/EmptyPropPage.h"
#include "controls/dunmarl/DunmarlCtrl.h"

ControlModule& DunmarlModule()
{
    static ControlModule module(
        QStringLiteral("dunmarl"), [] { return static_cast<IControl*>(new CDunmarlCtrl(DunmarlModule())); },
        [] { return static_cast<IPropertyPage*>(new CEmptyPropPage(DunmarlModule())); });
    return module;
}

CORVANE_CONTROL_MODULE_EXPORTS(DunmarlModule)
