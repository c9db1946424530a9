#pragma once

class QRect;
class QSize;
class QWidget;

// Windows open with their title bar and buttons on the screen: at their usual
// size where the screen's available area has room for it and a window frame,
// else maximised, so that the window manager fits them to the area.
namespace ScreenFit {

// The most a window frame adds to a window's width and height.
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 48;

// Whether a window of this size fits the available area with its frame.
bool HasRoom(const QRect& available, const QSize& size);

// Gives a top-level window, before it shows, its usual size (never below its
// minimum) on the screen it opens on, or maximises it where that has no room;
// restored, it then takes the size of the room.
void SizeWindow(QWidget* window, const QSize& usual);

} // namespace ScreenFit
