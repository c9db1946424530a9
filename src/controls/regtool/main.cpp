// Registers or unregisters control modules in the class registry of the
// program folder by running each module's own entry point:
//   corvane_regsvr [-u] [-s] MODULE...
// -u unregisters, -s is silent (only the exit status tells). The exit status
// is 0 when every module succeeded, else 3 (a module could not be loaded or
// has no entry point) or 5 (the entry point reported a failure).
#include "core/common/ProgramFolder.h"
#include "core/controls/ComResult.h"
#include "core/controls/ControlFactory.h"
#include "core/controls/ControlRegistration.h"
#include "core/controls/ControlRegistrar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool unregister = false;
    bool silent = false;
    QStringList modules;
    const QStringList args = app.arguments().mid(1);
    for (const QString& arg : args) {
        if (arg == u"-u" || arg == u"/u")
            unregister = true;
        else if (arg == u"-s" || arg == u"/s")
            silent = true;
        else
            modules << QFileInfo(arg).absoluteFilePath();
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (modules.isEmpty()) {
        err << "usage: corvane_regsvr [-u] [-s] MODULE...\n";
        return 2;
    }
    const ProgramFolder folder = ProgramFolder::FromEnvironment();
    if (!folder.Fill()) {
        if (!silent)
            err << "The program folder " << folder.Root() << " cannot be prepared.\n";
        return 3;
    }
    const QString registry = ControlRegistryPath(folder);
    int status = 0;
    for (const QString& module : modules) {
        const HRESULT hr = ControlRegistrar::RunEntryPoint(module, registry, unregister);
        const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
        if (hr == ComResult::S_OK) {
            if (!silent)
                out << entry << " in " << module << " succeeded.\n";
        } else if (hr == ComResult::E_FAIL || hr == ComResult::E_INVALIDARG) {
            status = std::max(status, 3);
            if (!silent)
                err << module << " could not be loaded, or it has no " << entry << " entry point.\n";
        } else {
            status = std::max(status, 5);
            if (!silent) {
                err << entry << " in " << module << " failed. Return code was: 0x"
                    << QString::number(static_cast<quint32>(hr), 16) << "\n";
                // The code does not say why; a registry that cannot be written (a
                // full disk) is the usual reason, told as the system words it.
                if (const QString why = ControlRegistration::RegistryWriteProblem(registry); !why.isEmpty())
                    err << "The class registry " << registry << " cannot be written: " << why << "\n";
            }
        }
    }
    return status;
}
