#pragma once

#include <QtGlobal>

// The objects whose headers say "GUI thread" (windows, channels, station
// objects, the intake's front, the sound) are entered only from the
// application's main thread: they own timers, sockets or widgets, and none
// carries a lock.
namespace GuiThread {

// Whether the calling thread is the application's main thread; true while no
// application exists (nothing can have moved to another thread yet).
bool IsCurrent();

// Stops a debug build where a GUI-thread-only entry point is called from any
// other thread; nothing in a release build.
inline void Assert(const char* where)
{
    Q_ASSERT_X(IsCurrent(), where, "called off the GUI thread");
    Q_UNUSED(where);
}

} // namespace GuiThread
