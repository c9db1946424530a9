#include "RunTests.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Widget tests never need a screen; ctest sets this too, a direct run may not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return corvane::test::RunRegisteredTests(argc, argv);
}
