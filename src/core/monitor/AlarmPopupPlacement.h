#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where an alarm pop-up goes on the screen. Its own place is the lower-right
// corner it is anchored at (the main window's, above its status bar); the
// monitoring panel never lies over it, nor does a pop-up of another station:
// when either stands there, the pop-up takes the free place nearest that
// corner beside or above them, within the screen's available area and never
// below or right of the corner. On a screen too full for that a pop-up still
// leaves every other one's close mark in sight: it takes the nearest place,
// in steps up and left of the corner, that lies on none. Pure geometry, in
// screen pixels.
class AlarmPopupPlacement
{
public:
    // The room kept between a pop-up and what it keeps clear of.
    static constexpr int kGap = 4;
    // The step up and left on a screen with no free place left.
    static constexpr int kCascadeStep = 24;
    // The square at a pop-up's upper right that holds its close mark.
    static constexpr int kCloseMark = 24;

    struct Scene
    {
        QRect available;       // the screen's available area
        QPoint corner;         // where the pop-up's lower-right corner goes (outside it: x + width, y + height)
        QRect panel;           // the monitoring panel's frame while it is shown; empty otherwise
        QList<QRect> others;   // the pop-ups of other stations on show
    };

    // The top-left corner of a pop-up of `size`.
    static QPoint Place(const Scene& scene, QSize size);
    // Where a pop-up's close mark lies.
    static QRect CloseMark(const QRect& popup);
    // Whether a pop-up's frame lies clear of the panel's (an empty panel: yes).
    static bool ClearOfPanel(const QRect& popup, const QRect& panel);
};
