#pragma once

#include <QString>

// Tests that need root (to mount a small file system of their own,
// TmpfsMount) run as root where they are, and elsewhere once more as root of
// a user namespace of their own, so that they run on a developer's machine
// too and not only in CI.
namespace AsRoot {

enum class Root {
    Here,     // this process is root: the caller goes on
    RanAgain, // it ran the test function again as root of a user namespace; `error` says how that failed
    Cannot    // neither root nor allowed to make a user namespace: the caller skips
};

// Root here, or the test function `function` of class `testClass` run once
// more in a user namespace where this process is root, for at most `wholeMs`.
Root RootOrRunAgain(const QString& testClass, const QString& function, int wholeMs, QString* error);

// The test function as the command line names it: with the current data row
// ("function:row") in a data-driven test, so that the run again is that row's alone.
QString TestFunction(const char* function);

} // namespace AsRoot

// At the top of a test function that needs root: it goes on as root; or it is
// run again as root of a user namespace of its own, for at most `wholeMs`, and
// ends with that run's outcome; or it skips.
#define CORVANE_AS_ROOT(wholeMs)                                                                        \
    do {                                                                                                \
        QString rootError;                                                                              \
        const AsRoot::Root root = AsRoot::RootOrRunAgain(QString::fromLatin1(metaObject()->className()),\
                                                         AsRoot::TestFunction(__func__), (wholeMs),     \
                                                         &rootError);                                   \
        if (root == AsRoot::Root::Cannot)                                                               \
            QSKIP("neither root nor allowed to make a user namespace: no file system can be mounted");  \
        if (root == AsRoot::Root::RanAgain) {                                                           \
            QVERIFY2(rootError.isEmpty(), qPrintable(rootError));                                       \
            return;                                                                                     \
        }                                                                                               \
    } while (false)
