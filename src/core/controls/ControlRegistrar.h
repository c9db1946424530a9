#pragma once

#include "core/controls/ComResult.h"

#include <QString>
#include <QStringList>

// Runs a control module's own registration entry point, as the registration
// tool and the host's first start do.
namespace ControlRegistrar {

// Loads the module and calls its DllRegisterServer (or DllUnregisterServer).
// E_FAIL when the file is no module with that entry point; E_INVALIDARG for a
// path that is not absolute.
HRESULT RunEntryPoint(const QString& modulePath, const QString& registryFile, bool unregister);

// The display-control modules beside the running program, in registration
// order: Vantrel, Ferrow, Keswyn, Dunmarl, then the curve chart Grelmot.
QStringList DisplayControlModules(const QString& folder);

// Registers every module once per program folder: when regocx.ini [OCX] reg is
// 1 nothing happens and the result is true; otherwise each module registers
// itself, and reg becomes "1" when all succeeded, else "0" (the next start
// tries again). Returns whether reg is now 1.
bool RegisterControlsOnce(const QString& regocxIni, const QString& registryFile, const QStringList& modules);

} // namespace ControlRegistrar
