#pragma once

#include "OutageScenario.h"

#include <QString>

// The e2e runs whose program folder lies on a small file system of the test's
// own (TmpfsMount), which only root can mount.
namespace DiskFullRun {

enum class Root {
    Here,     // this process is root: the caller goes on
    RanAgain, // it ran the test function again as root of a user namespace; `error` says how that failed
    Cannot    // neither root nor allowed to make a user namespace: the caller skips
};

// Root here, or the test function `function` of class `testClass` run once
// more in a user namespace where this process is root, for at most `wholeMs`.
Root RootOrRunAgain(const QString& testClass, const QString& function, int wholeMs, QString* error);

// Every history record the stations handed out stored once in the data
// database and its web copy; no real-time reading twice, none made up.
// Fails the calling test (QTest) when it does not hold.
void CheckHistoryWhole(const OutageScenario::Figures& f);

// The real program on the SQLite default with its folder on a small file
// system, three simulated stations: the disk fills up while the loggers are
// being downloaded and stays full for `fullMs`; then SIGTERM, room is made,
// and the program starts again and finishes the download. Every history
// record the stations handed out must then be stored once (what could be
// neither stored nor kept had to stay in the station's logger); real-time
// readings may be lost to the full disk, but none may be stored twice; and the
// program's event loop, which polls the stations, is never held up longer than
// the bound. Fails the calling test (QTest) when it does not hold.
void EndWithTheDiskFull(int fullMs);

} // namespace DiskFullRun

// At the top of a test function that mounts: it goes on as root; or it is run
// again as root of a user namespace of its own, for at most `wholeMs`, and
// ends with that run's outcome; or it skips.
#define CORVANE_E2E_AS_ROOT(wholeMs)                                                                    \
    do {                                                                                                \
        QString rootError;                                                                              \
        const DiskFullRun::Root root =                                                                  \
            DiskFullRun::RootOrRunAgain(QString::fromLatin1(metaObject()->className()),                 \
                                        QString::fromLatin1(__func__), (wholeMs), &rootError);          \
        if (root == DiskFullRun::Root::Cannot)                                                          \
            QSKIP("neither root nor allowed to make a user namespace: no file system can be mounted");  \
        if (root == DiskFullRun::Root::RanAgain) {                                                      \
            QVERIFY2(rootError.isEmpty(), qPrintable(rootError));                                       \
            return;                                                                                     \
        }                                                                                               \
    } while (false)
