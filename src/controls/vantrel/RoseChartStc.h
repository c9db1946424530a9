#pragma once

#include "controls/vantrel/IChartStc.h"

#include <QPolygon>

#include <array>

// The wind rose: 16 vertices on the compass directions (value 0 north, then
// clockwise) at distances proportional to the values, a big title at the top
// and the bottom line.
class CRoseChartStc : public CIChartStc
{
public:
    bool DrawData(QPainter& painter, int l, int t, int r, int b) override;

    // The bottom line: "%s%.*f%s", or the bottom text when there is one.
    QString BottomLine() const;
    // The vertices of the values on a grid of these bounds (at most 16).
    QPolygon Vertices(int l, int t, int r, int b) const;
};

// Divides the first n (1 ... 17) source values by their largest (when that is
// not within 0.000001 of 0; otherwise they become 0); the rest of the 17 is 0.
std::array<double, 17> NormalizeRoseData(const QList<double>& source, int n);
