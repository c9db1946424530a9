#pragma once

#include "controls/common/MeterPaint.h"

#include <QRect>
#include <QString>

class QPainter;

// Drawing base of the single-value meters (the scale meter panel and the
// read-out): the settings and the value that the control's dispatch members
// store, and the paint through a memory surface. Derived classes draw the panel.
class CIMeterStc
{
public:
    CIMeterStc() = default;
    virtual ~CIMeterStc() = default;
    CIMeterStc(const CIMeterStc&) = delete;
    CIMeterStc& operator=(const CIMeterStc&) = delete;

    // Paints the whole bounds through the memory surface; a null painter paints nothing.
    virtual bool OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid);
    // Stores the value and the replacing text (shown instead of the value when not empty).
    virtual void SetValue(double value, const QString& text);
    // Paints the panel on the memory surface; the base draws nothing.
    virtual void Draw(QPainter& painter, const QRect& bounds);

    // Value text "%.*f %s", or the replacing text when there is one.
    QString ValueText() const;

    // Off: every paint draws the whole panel (derived panels that keep a
    // picture of their unchanging parts draw only the rest over it).
    bool m_keepBackground = true;
    // Whether the last paint drew over the kept picture.
    bool PaintedOverKeptBackground() const { return m_paintedOverBackground; }

protected:
    // What every panel starts with: the white bounds, the frame, the title
    // band (with its line below) and the title in it. Returns the band height;
    // the 10-point face stays selected.
    int DrawTitleBand(QPainter& painter, const QRect& bounds);
    // What the title band shows and where: the start of a kept picture's key.
    QByteArray BackgroundKey(const QRect& bounds) const;

    MeterPaint::MemorySurface m_surface;
    bool m_paintedOverBackground = false;

public:

    quint32 m_titleFontColor = 0;          // RGB colour
    quint32 m_titleBkgColor = 0x60C8C8C8u; // alpha colour of the bands
    quint32 m_textColor = 0;               // RGB colour
    QString m_title = QStringLiteral("CO浓度");
    QString m_unit = QStringLiteral("mol/m3");
    quint8 m_precision = 1;
    double m_min = 0.0;
    double m_max = 100.0;
    quint8 m_colorType = 3;
    double m_value = 0.0;
    QString m_text = QStringLiteral("\u2500");
};
