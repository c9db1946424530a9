/*
 * Sizes a top-level window before it shows. It uses the usual size, raised to the minimum, where
 * the screen has room for that plus a frame; otherwise it maximises the window with a restored
 * size clipped to the room.
 */
#include "ui/ScreenFit.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace ScreenFit {

bool HasRoom(const QRect& available, const QSize& size)
{
    return available.width() >= size.width() + kFrameWidth && available.height() >= size.height() + kFrameHeight;
}

void SizeWindow(QWidget* window, const QSize& usual)
{
    // The larger of the layout's hint and any explicit minimum, in each dimension.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QSize size = usual.expandedTo(minimum);
    // A dialog opens on the screen of the window it belongs to.
    const QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : window;
    const QScreen* screen = anchor->screen();
    if (!screen || HasRoom(screen->availableGeometry(), size)) {
        window->resize(size);
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        return;
    }
    // For example, an available area of 1280x1024 gives a room of 1264x976. Growing to the minimum
    // afterwards keeps the minimum even when it exceeds the room.
    const QSize room = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
    window->resize(size.boundedTo(room).expandedTo(minimum));
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace ScreenFit
