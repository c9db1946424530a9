/*
 * Starts Talvik: sets up Qt, makes the C library read and write numbers in the C locale, and runs
 * the event loop.
 */
#include "reports/talvik/TalvikApp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    CTalvikApp::PreferXcb();
    QApplication qtApp(argc, argv);
    qtApp.setApplicationName(QStringLiteral("talvik"));
    std::setlocale(LC_NUMERIC, "C");

    // A failed InitInstance ends the program with exit code 1, before the event loop starts.
    CTalvikApp app(ProgramFolder::FromEnvironment());
    if (!app.InitInstance())
        return 1;
    return QApplication::exec();
}
