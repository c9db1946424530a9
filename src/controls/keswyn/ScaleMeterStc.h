#pragma once

#include "controls/common/IMeterStc.h"

#include <QImage>
#include <QStringList>

// The scale meter panel: a title band, a tube picture of the colour type with
// an eleven-mark scale and a fill column, and the value band.
class CScaleMeterStc : public CIMeterStc
{
public:
    CScaleMeterStc();

    // Paints the kept picture of the panel's unchanging parts (bands, title,
    // tube, scale) with the value text and the fill over it; the picture is
    // redrawn when the bounds or a setting it shows change. A layout in which
    // the scale could touch the value text paints the whole panel, so that
    // the result never depends on the picture being kept.
    bool OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;
    void Draw(QPainter& painter, const QRect& bounds) override;
    virtual void DrawScale(QPainter& painter, const QRect& area);

    // Fill height in pixels (0 ... 200) of a value in a range; -1 draws no fill.
    // Above the maximum the tube is full; an empty range, NaN and negative
    // heights give no fill (never a division by zero), and heights are clamped
    // to the tube before conversion.
    static int FillHeight(double value, double min, double max);
    // The eleven scale labels, maximum first ("%g").
    static QStringList ScaleLabels(double min, double max);

    // The tube and fill pictures of a colour type (taken modulo 7).
    static const QImage& TubePicture(int colorType);
    static const QImage& FillPicture(int colorType);

private:
    // The bands with the title; returns the band height.
    int DrawBands(QPainter& painter, const QRect& bounds);
    // The value band's text; the value shown by the fill follows the text.
    void DrawValue(QPainter& painter, const QRect& band);
    // The tube, the unit and the labels; returns the rectangle they may ink
    // and the tube's top-left corner (where the fill is placed).
    QRect DrawScaleMarks(QPainter& painter, const QRect& area, QPoint& tubeAt);
    void DrawFill(QPainter& painter, const QPoint& tubeAt);
    static QRect ScaleArea(const QRect& bounds, int titleHeight, int valueHeight);
    int ValueBandHeight() const;
    static QRect ValueBand(const QRect& bounds, int bandHeight);

    int m_backgroundBand = 0;
    QPoint m_backgroundTube;
    QRect m_backgroundInk;
};
