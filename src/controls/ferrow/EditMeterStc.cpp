#include "controls/ferrow/EditMeterStc.h"

#include <QPainter>

using namespace MeterPaint;

bool CEditMeterStc::OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid)
{
    if (!painter || !m_keepBackground)
        return CIMeterStc::OnDraw(painter, bounds, invalid);
    m_surface.KeepBackground(bounds, BackgroundKey(bounds),
                             [&](QPainter& memory) { m_backgroundBand = DrawTitleBand(memory, bounds); });
    // The value is the last thing drawn, so over the kept band it comes out
    // as it does over a freshly drawn one.
    const QRect area = bounds.adjusted(0, m_backgroundBand, 0, 0);
    const QRect reach = area | CenteredTextInk(TextFont(), area, ValueText());
    m_surface.PaintOverBackground(*painter, bounds, reach, [&](QPainter& memory) { DrawValue(memory, area); });
    m_paintedOverBackground = true;
    return true;
}

void CEditMeterStc::Draw(QPainter& p, const QRect& bounds)
{
    const int H = DrawTitleBand(p, bounds);
    DrawValue(p, bounds.adjusted(0, H, 0, 0));
}

void CEditMeterStc::DrawValue(QPainter& p, const QRect& area)
{
    p.setFont(TextFont());
    CenteredText(p, area, ValueText(), FromRgb(m_textColor));
}
