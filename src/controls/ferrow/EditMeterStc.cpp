#include "controls/ferrow/EditMeterStc.h"

#include <QPainter>

using namespace MeterPaint;

void CEditMeterStc::Draw(QPainter& p, const QRect& bounds)
{
    const int H = DrawTitleBand(p, bounds);
    CenteredText(p, bounds.adjusted(0, H, 0, 0), ValueText(), FromRgb(m_textColor));
}
