#pragma once

#include "controls/common/MeterPaint.h"

#include <QRect>
#include <QString>

class QPainter;

namespace dunmarl {

// Drawing base of the round wind meter: two values (speed and direction),
// each with title, unit, decimals and replacing text, painted through a memory
// surface. The derived class draws the panel.
class CIMeterStc
{
public:
    CIMeterStc() = default;
    virtual ~CIMeterStc() = default;
    CIMeterStc(const CIMeterStc&) = delete;
    CIMeterStc& operator=(const CIMeterStc&) = delete;

    virtual bool OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid);
    virtual void SetDirValue(double value, const QString& text);
    virtual void SetSpeedValue(double value, const QString& text);
    virtual void Draw(QPainter& painter, const QRect& bounds);

    // Off: every paint draws the whole panel (a derived panel that keeps a
    // picture of its unchanging parts draws only the rest over it).
    bool m_keepBackground = true;
    // Whether the last paint drew over the kept picture.
    bool PaintedOverKeptBackground() const { return m_paintedOverBackground; }

    quint32 m_titleFontColor = 0;           // RGB colour
    quint32 m_pannelBkgColor = 0x00FFFFFFu;  // alpha colour of the dial area
    quint32 m_textColor = 0;                // RGB colour
    quint32 m_textBkgColor = 0x60C8C8C8u;   // alpha colour of the bands
    QString m_dirTitle;
    QString m_speedTitle;
    QString m_dirUnit = QStringLiteral("°");
    QString m_speedUnit = QStringLiteral("m/s");
    quint8 m_dirPrecision = 0;
    quint8 m_speedPrecision = 1;
    double m_dirValue = 0.0;
    double m_speedValue = 0.0;
    QString m_dirText = QStringLiteral("\u2500");
    QString m_speedText = QStringLiteral("\u2500");

protected:
    MeterPaint::MemorySurface m_surface;
    bool m_paintedOverBackground = false;
};

} // namespace dunmarl
