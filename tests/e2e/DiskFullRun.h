#pragma once

#include "OutageScenario.h"

#include <QString>

// The e2e runs whose program folder lies on a small file system of the test's
// own (TmpfsMount), which only root can mount: a test function that calls
// them starts with CORVANE_AS_ROOT (AsRoot.h).
namespace DiskFullRun {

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
