#include "host/shell/CorvaneApp.h"
#include "ui/ProgramStart.h"
#include "core/common/ProgramFolder.h"
#include "core/common/StallWatch.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    CCorvaneApp::PreferXcb();
    // The one program folder of the run, handed to everything that works in it.
    const ProgramFolder folder = ProgramFolder::FromEnvironment();
    if (ProgramStart::CurrentDisplay() == ProgramStart::DisplayKind::None
        && CCorvaneApp::RefusedWithoutDisplay(folder, argc, argv))
        return CCorvaneApp::kExitAlreadyRunning;
    QApplication qtApp(argc, argv);
    const ProgramStart::Preparation prepared = CCorvaneApp::PrepareInBackground(folder);
    // Qt has set every category from the environment; numbers in stored and wire
    // texts must not follow it.
    std::setlocale(LC_NUMERIC, "C");

    CCorvaneApp app(folder);
    if (!app.InitInstance())
        return app.ExitInstance(app.StartExitCode());
    // A diagnostic, off by default: how long the running program's event loop
    // (every station's polling) was held up at most.
    const std::unique_ptr<StallWatch> stalls = StallWatch::FromEnvironment();
    return app.ExitInstance(QApplication::exec());
}
