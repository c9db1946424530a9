#pragma once

#include "core/controls/ComResult.h"

#include <QList>
#include <QString>
#include <QStringList>

// Runs a control module's own registration entry point, as the registration
// tool and the host's first start do.
namespace ControlRegistrar {

// Loads each module and calls its DllRegisterServer (or DllUnregisterServer),
// a result per module: E_FAIL when the file is no module with that entry
// point; E_INVALIDARG for a path that is not absolute; SELFREG_E_TYPELIB for
// every module when the registry cannot be read or written. The modules write
// into a draft of the registry (ControlRegistration::DraftPath), which takes
// the registry's place in one write once they all ran, and only when they
// changed it; one registration at a time, whichever process runs it.
QList<HRESULT> RunEntryPoints(const QStringList& modulePaths, const QString& registryFile, bool unregister);
// The same for one module.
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
