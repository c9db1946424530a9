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
};
