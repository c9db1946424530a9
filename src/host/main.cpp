#include "host/shell/CorvaneApp.h"
#include "ui/ProgramStart.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    CCorvaneApp::PreferXcb();
    if (ProgramStart::CurrentDisplay() == ProgramStart::DisplayKind::None && CCorvaneApp::RefusedWithoutDisplay(argc, argv))
        return CCorvaneApp::kExitAlreadyRunning;
    QApplication qtApp(argc, argv);
    const ProgramStart::Preparation prepared = CCorvaneApp::PrepareInBackground();
    // Qt has set every category from the environment; numbers in stored and wire
    // texts must not follow it.
    std::setlocale(LC_NUMERIC, "C");

    CCorvaneApp app;
    if (!app.InitInstance())
        return app.ExitInstance(app.StartExitCode());
    return app.ExitInstance(QApplication::exec());
}
