/*
 * Gives the base panel its whole-panel paint: OnDraw clears the over-picture flag and renders
 * Draw, empty here, into the memory surface; the setters only store a value and its replacing
 * text.
 */
#include "controls/dunmarl/WindMeterStc.h"

#include <QPainter>

namespace dunmarl {

bool CIMeterStc::OnDraw(QPainter* painter, const QRect& bounds, const QRect& /*invalid*/)
{
    m_paintedOverBackground = false;
    if (!painter)
        return true;
    m_surface.Paint(*painter, bounds, [&](QPainter& memory) { Draw(memory, bounds); });
    return true;
}

void CIMeterStc::SetDirValue(double value, const QString& text)
{
    m_dirValue = value;
    m_dirText = text;
}

void CIMeterStc::SetSpeedValue(double value, const QString& text)
{
    m_speedValue = value;
    m_speedText = text;
}

void CIMeterStc::Draw(QPainter& /*painter*/, const QRect& /*bounds*/) {}

} // namespace dunmarl
