#pragma once
// A core file that wants a colour from Qt Gui.
#include <QColor>
