#include "RunTests.h"
#include "TestRegistry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

namespace corvane::test {

int RunRegisteredTests(int argc, char** argv)
{
    // Stored and wire texts must never follow the user's locale; the program
    // resets LC_NUMERIC after Qt set it from the environment, and so do the tests.
    std::setlocale(LC_NUMERIC, "C");

    std::vector<const char*> only;
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-class") == 0 && i + 1 < argc) {
            only.push_back(argv[++i]);
            continue;
        }
        args.push_back(argv[i]);
    }
    // A class asked for by a name that no class has would otherwise pass unseen.
    int failed = 0;
    for (const char* name : only) {
        bool known = false;
        for (const auto& reg : Registry())
            known = known || std::strcmp(name, reg.name) == 0;
        if (!known) {
            std::fprintf(stderr, "No test class named %s\n", name);
            ++failed;
        }
    }
    for (const auto& reg : Registry()) {
        if (!only.empty()) {
            bool wanted = false;
            for (const char* name : only)
                wanted = wanted || std::strcmp(name, reg.name) == 0;
            if (!wanted)
                continue;
        }
        auto object = reg.make();
        if (QTest::qExec(object.get(), static_cast<int>(args.size()), args.data()) != 0)
            ++failed;
    }
    return failed;
}

} // namespace corvane::test
