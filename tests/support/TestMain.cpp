/*
 * Runs every registered test class under a QCoreApplication, without widgets.
 */
#include "RunTests.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return corvane::test::RunRegisteredTests(argc, argv);
}
