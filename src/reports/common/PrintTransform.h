#pragma once

#include <QSize>
#include <QTransform>

namespace reports {

// The printed page: the window extent (the page's logical size) stretched over
// the printable area of the device (in device pixels), each direction on its own.
QTransform PrintTransform(QSize windowExtent, QSize printableArea);

} // namespace reports
