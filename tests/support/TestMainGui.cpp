#include "RunTests.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return corvane::test::RunRegisteredTests(argc, argv);
}
