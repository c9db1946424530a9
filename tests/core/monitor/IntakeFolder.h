#pragma once

#include "TempAppDir.h"
#include "TempDatabases.h"

#include "core/shell/MainFrameState.h"

#include <QString>

#include <memory>

// The intake's tests work in a program folder of their own, its station list
// and catalogue loaded into a frame state (English texts), with a folder for
// their databases and spools. False when any of it cannot be made.
bool MakeIntakeFolder(std::unique_ptr<TempAppDir>& app, std::unique_ptr<TempDatabases>& dbs,
                      std::unique_ptr<MainFrameState>& frame);

// A station at the next number, with the catalogue element `element` on
// channel 1 and none on the others.
bool AddIntakeStation(MainFrameState& frame, const QString& name, int type = 2, int address = 1, int element = 100);

// The text of a file (the program's log), empty when it cannot be read.
QString ReadFile(const QString& path);
