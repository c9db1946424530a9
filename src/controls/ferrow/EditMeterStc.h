#pragma once

#include "controls/common/IMeterStc.h"

// The read-out panel: a title band over one value shown as text. The band is
// kept as a picture; a paint draws only the value text over it.
class CEditMeterStc : public CIMeterStc
{
public:
    bool OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;
    void Draw(QPainter& painter, const QRect& bounds) override;

private:
    void DrawValue(QPainter& painter, const QRect& area);

    int m_backgroundBand = 0;
};
