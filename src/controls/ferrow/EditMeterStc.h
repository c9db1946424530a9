#pragma once

#include "controls/common/IMeterStc.h"

// The read-out panel: a title band over one value shown as text.
class CEditMeterStc : public CIMeterStc
{
public:
    void Draw(QPainter& painter, const QRect& bounds) override;
};
