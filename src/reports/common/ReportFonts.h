#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRect;

// The report pages are laid out in logical units for a serif CJK face whose
// character cell is exactly its height: a full-width character is one cell wide
// and fills it from top to bottom. Fonts are sized in pixels so that a page looks
// the same on every screen and, scaled, on paper.
namespace reports {

// Pixels of a point size given in tenths of a point, at 96 logical units per inch.
int PointsToPixels(int tenthsOfPoint);

// The serif CJK face with a cell of that many units.
QFont SongFont(int cellHeight);

// Draws one line of text in the rectangle, placed by the character cell rather
// than by the face's line spacing: flags combine Qt::AlignLeft or
// Qt::AlignHCenter with Qt::AlignTop or Qt::AlignVCenter. The painter's font
// must be a SongFont.
void DrawCellText(QPainter& painter, const QRect& rect, int flags, const QString& text);

} // namespace reports
