/*
 * Holds a single-value meter's settings and paints it by handing Draw to the memory surface, which
 * covers the whole bounds every time. The title band and the background key are the shared pieces
 * that derived panels build on.
 */
#include "controls/common/IMeterStc.h"

#include "core/common/NumberText.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>

bool CIMeterStc::OnDraw(QPainter* painter, const QRect& bounds, const QRect& /*invalid*/)
{
    // Cleared on every paint; only a derived Draw that paints over the kept picture sets it again.
    m_paintedOverBackground = false;
    if (!painter)
        return true;
    m_surface.Paint(*painter, bounds, [&](QPainter& memory) { Draw(memory, bounds); });
    return true;
}

void CIMeterStc::SetValue(double value, const QString& text)
{
    m_value = value;
    m_text = text;
}

void CIMeterStc::Draw(QPainter& /*painter*/, const QRect& /*bounds*/) {}

QString CIMeterStc::ValueText() const
{
    if (!m_text.isEmpty())
        return m_text;
    return FormatFixed(m_value, m_precision) + u' ' + m_unit;
}

int CIMeterStc::DrawTitleBand(QPainter& p, const QRect& bounds)
{
    using namespace MeterPaint;
    const int H = TitleBandHeight(m_title, bounds.width());
    const QRect band(bounds.left(), bounds.top(), bounds.width(), H);
    FillAndFrame(p, bounds);
    // The frame line lies on the first row below the band, at top + H.
    FrameLine(p, band.left(), band.left() + band.width(), band.top() + H);
    FillArgb(p, band, m_titleBkgColor);
    // A long element name (English ones are) shrinks before it is cut.
    p.setFont(TitleFont(m_title, band.width()));
    CenteredText(p, band, m_title, FromRgb(m_titleFontColor));
    return H;
}

QByteArray CIMeterStc::BackgroundKey(const QRect& bounds) const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    // Any change of the bounds, the title or either title colour gives a different key, so the
    // kept picture is drawn again.
    out << bounds << m_title << m_titleFontColor << m_titleBkgColor;
    return key;
}
