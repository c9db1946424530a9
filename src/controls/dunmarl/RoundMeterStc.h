#pragma once

#include "controls/dunmarl/WindMeterStc.h"

#include <QImage>
#include <QLine>

// The round wind meter: title band, a compass dial with the direction needle,
// and one band each for speed and direction with their classification.
class CRoundMeterStc : public dunmarl::CIMeterStc
{
public:
    CRoundMeterStc();

    // Paints the kept picture of the bands, the title and the dial with the
    // two value lines and the needle over it; a layout in which the dial
    // could touch a value line paints the whole panel.
    bool OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;
    void Draw(QPainter& painter, const QRect& bounds) override;
    virtual void DrawDial(QPainter& painter, const QRect& area);

    // "风速/风向" unless titles are set: speed and direction title joined with '/'.
    QString JoinedTitle() const;
    QString SpeedLine() const;
    // The direction line; stores 0 as the direction when a replacing text is shown.
    QString DirectionLine();

    // The needle from the centre of the needle box for a direction in degrees
    // (0 up, 90 right); a direction that is not finite points up.
    static QLine Needle(const QRect& needleBox, double direction);
    // Force class text of a speed ("[3级]"; empty for negative speeds and NaN).
    static QString ForceClassText(double speed);
    // Compass text of a direction ("[北风]"; "静" outside the intervals).
    static QString CompassText(double direction);

    const QImage& Dial() const { return m_dial; }

private:
    struct Layout
    {
        QRect speedBand;
        QRect directionBand;
        QRect dialArea;
        QRect needleBox;
        QRect dialInk;
    };
    // The frame, the bands and the title.
    Layout DrawBands(QPainter& painter, const QRect& bounds);
    void DrawLines(QPainter& painter, const Layout& layout, const QString& speed, const QString& direction);
    // Where the dial goes in the area and the box its needle turns in.
    QRect NeedleBox(const QRect& area) const;
    void DrawNeedle(QPainter& painter, const QRect& needleBox);

    QImage m_dial;
    Layout m_background;
};
