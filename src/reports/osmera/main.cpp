/*
 * Starts Osmera: sets up Qt, makes the C library read and write numbers in the C locale, and runs
 * the event loop.
 */
#include "reports/osmera/OsmeraApp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    COsmeraApp::PreferXcb();
    QApplication qtApp(argc, argv);
    qtApp.setApplicationName(QStringLiteral("osmera"));
    std::setlocale(LC_NUMERIC, "C");

    // A failed InitInstance ends the program with exit code 1, before the event loop starts.
    COsmeraApp app(ProgramFolder::FromEnvironment());
    if (!app.InitInstance())
        return 1;
    return QApplication::exec();
}
