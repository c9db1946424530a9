/*
 * Draws the wind rose's 200 by 200 dial once per language and returns the same image afterwards.
 * The face is a shaded disc with an inner ring, 64 ticks, the 16 compass point names, the four
 * directions in the running language and a hub. Outside the disc the image stays transparent.
 */
#include "controls/dunmarl/DialPicture.h"

#include "controls/api/ControlModule.h"
#include "controls/dunmarl/DunmarlIds.h"
#include "core/common/ResStrings.h"

#include "controls/common/MeterPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Ticks, long at the 16 compass points and short between them, and the points' names.
void DrawTicksAndPoints(QPainter& p, const QPointF& c)
{
    for (int i = 0; i < 64; ++i) {
        // Angles run clockwise from north: x uses the sine and y the negative cosine, so i = 16
        // gives a quarter turn and a tick due east.
        const double a = i * std::numbers::pi / 32;
        // Every fourth tick, one per compass point, starts nearer the centre and is drawn thicker.
        const double inner = i % 4 == 0 ? 66 : 70;
        p.setPen(QPen(QColor(60, 75, 95), i % 4 == 0 ? 1.4 : 0.8));
        p.drawLine(QPointF(c.x() + std::sin(a) * inner, c.y() - std::cos(a) * inner),
                   QPointF(c.x() + std::sin(a) * 74, c.y() - std::cos(a) * 74));
    }

    static const char16_t* const kPoints[] = {u"N", u"NNE", u"NE", u"ENE", u"E", u"ESE", u"SE", u"SSE",
                                              u"S", u"SSW", u"SW", u"WSW", u"W", u"WNW", u"NW", u"NNW"};
    QFont small = MeterPaint::ScaleFont();
    small.setPixelSize(9);
    QFont main = small;
    main.setPixelSize(11);
    main.setBold(true);
    for (int i = 0; i < 16; ++i) {
        const double a = i * std::numbers::pi / 8;
        const QString name = QString::fromUtf16(kPoints[i]);
        // The four cardinal points get the bold 11-pixel face in red.
        p.setFont(i % 4 == 0 ? main : small);
        p.setPen(i % 4 == 0 ? QColor(180, 30, 30) : QColor(50, 60, 75));
        const QPointF at(c.x() + std::sin(a) * 85, c.y() - std::cos(a) * 85);
        const QFontMetricsF m(p.font());
        // Centres the name on its point: half its advance to the left, with the baseline half the
        // ascent below the point.
        p.drawText(QPointF(at.x() - m.horizontalAdvance(name) / 2, at.y() + m.ascent() / 2 - 1), name);
    }
}

QImage DrawDial(int language)
{
    // Outside the face the panel colour shows through.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(100, 100);

    QRadialGradient face(c, 96);
    face.setColorAt(0.0, QColor(255, 255, 255));
    face.setColorAt(0.85, QColor(236, 242, 248));
    face.setColorAt(1.0, QColor(200, 214, 228));
    p.setPen(QPen(QColor(100, 130, 160), 1.5));
    p.setBrush(face);
    p.drawEllipse(c, 96, 96);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 180, 200), 1));
    p.drawEllipse(c, 56, 56);

    DrawTicksAndPoints(p, c);

    QFont cjk = MeterPaint::TextFont();
    cjk.setPixelSize(13);
    p.setFont(cjk);
    p.setPen(QColor(40, 60, 90));
    // North, east, south and west in the running language (the module's texts 340 to 343).
    for (int i = 0; i < 4; ++i) {
        const double a = i * std::numbers::pi / 2;
        // Loaded in the requested language rather than the running one, so each picture keeps its
        // own words.
        const QString name = LoadModuleString(u"dunmarl"_s, DunmarlIds::kStrDialNorth + unsigned(i), language);
        const QFontMetricsF m(p.font());
        const QPointF at(c.x() + std::sin(a) * 44, c.y() - std::cos(a) * 44);
        p.drawText(QPointF(at.x() - m.horizontalAdvance(name) / 2, at.y() + m.ascent() / 2 - 1), name);
    }

    QRadialGradient hub(c, 7);
    hub.setColorAt(0, QColor(250, 250, 250));
    hub.setColorAt(1, QColor(120, 140, 160));
    p.setPen(QPen(QColor(90, 110, 130), 1));
    p.setBrush(hub);
    p.drawEllipse(c, 6, 6);
    return image;
}

} // namespace

namespace DialPicture {

const QImage& Dial()
{
    if (ControlLanguage() == 0) {
        // Each language has its own static, drawn on its first request; a later change of language
        // picks the other picture instead of redrawing.
        static const QImage chinese = DrawDial(0);
        return chinese;
    }
    static const QImage english = DrawDial(1);
    return english;
}

} // namespace DialPicture
