/*
 * Lays out and paints the round wind meter: a title band, the dial area with the compass picture
 * and a red needle, then speed and direction bands at the bottom. Each value line adds a force
 * class or compass point found in the tables below and loaded as a module string. OnDraw keeps a
 * picture of the bands, title and dial, keyed by what shapes them, and draws only the value lines
 * and needle over it; Draw paints the whole panel.
 */
#include "controls/dunmarl/RoundMeterStc.h"

#include "controls/dunmarl/DialPicture.h"
#include "controls/api/ControlModule.h"
#include "controls/dunmarl/DunmarlIds.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>

#include <cmath>

using namespace MeterPaint;
using namespace Qt::StringLiterals;

namespace {

// Loads a string from this control's resource set in the language the control runs in.
QString Text(unsigned id)
{
    return LoadModuleString(u"dunmarl"_s, id, ControlLanguage());
}

// Lower limits of the force classes, strongest first; the first one the speed
// reaches is its class.
constexpr double kForceLimits[] = {61.3, 56.1, 51, 46.2, 41.5, 37, 32.6, 28.5, 24.5, 20.8,
                                   17.2, 13.9, 10.8, 8, 5.5, 3.4, 1.6, 0.3, 0};

struct CompassRow {
    double low;
    double high;
    unsigned wind;   // index of the wind from north clockwise
};

// Closed intervals, tested in this order; the gaps between them are calm.
constexpr CompassRow kCompass[] = {
    {0, 11.25, 0}, {348.76, 360, 0},
    {11.26, 33.75, 1}, {33.76, 56.25, 2}, {56.26, 78.75, 3},
    {78.76, 101.25, 4}, {101.26, 123.75, 5}, {123.76, 146.25, 6},
    {146.26, 168.75, 7}, {168.76, 191.25, 8}, {191.26, 213.75, 9},
    {213.76, 236.25, 10}, {236.26, 258.75, 11}, {258.76, 281.25, 12},
    {281.26, 303.75, 13}, {303.76, 326.25, 14}, {326.26, 348.75, 15},
};

} // namespace

CRoundMeterStc::CRoundMeterStc() : m_dial(DialPicture::Dial()) {}

QString CRoundMeterStc::ForceClassText(double speed)
{
    // Example: a speed of 10 first reaches 8 at index 13, so string 313 is used; a negative speed
    // or NaN fails every test and gets an empty string.
    for (unsigned i = 0; i < std::size(kForceLimits); ++i) {
        if (speed >= kForceLimits[i])
            return Text(DunmarlIds::kStrForceFirst + i);
    }
    return QString();
}

QString CRoundMeterStc::CompassText(double direction)
{
    // Example: 45 degrees falls in 33.76 to 56.25, wind 2, string 322; values below 0, above 360
    // or between two rows, such as 11.255, get the calm text.
    for (const CompassRow& row : kCompass) {
        if (direction >= row.low && direction <= row.high)
            return Text(DunmarlIds::kStrWindFirst + row.wind);
    }
    return Text(DunmarlIds::kStrCalm);
}

QString CRoundMeterStc::JoinedTitle() const
{
    // With one title empty, the plain concatenation already gives the other alone; the slash joins
    // only when both are set.
    QString title = m_speedTitle + m_dirTitle;
    if (!m_speedTitle.isEmpty() && !m_dirTitle.isEmpty())
        title = m_speedTitle + u'/' + m_dirTitle;
    if (title.isEmpty())
        title = Text(DunmarlIds::kStrDefaultTitle);
    return title;
}

QString CRoundMeterStc::SpeedLine() const
{
    // The default replacing text is not empty, so the formatted line shows only after a value is
    // set with an empty text.
    if (!m_speedText.isEmpty())
        return m_speedText;
    return m_speedTitle + u": "_s + FormatFixed(m_speedValue, m_speedPrecision) + m_speedUnit + u' '
           + ForceClassText(m_speedValue);
}

QString CRoundMeterStc::DirectionLine()
{
    if (!m_dirText.isEmpty()) {
        // Zeroing the value here turns the needle upward; both paint paths call this before the
        // needle is placed.
        m_dirValue = 0;
        return m_dirText;
    }
    return m_dirTitle + u": "_s + FormatFixed(m_dirValue, m_dirPrecision) + m_dirUnit + u' '
           + CompassText(m_dirValue);
}

QLine CRoundMeterStc::Needle(const QRect& box, double direction)
{
    const int x1 = box.left();
    const int y1 = box.top();
    const int x2 = x1 + box.width();
    const int y2 = y1 + box.height();
    const int cx = (x1 + x2) / 2;
    // The box is inset 35 pixels top and bottom. Example: a 200 by 200 box at the origin gives
    // centre (100, 100) and a reach of 65 each way; direction 90 gives theta 0 and the end (165,
    // 100), direction 0 gives (100, 35).
    const int cy = ((y1 + 35) + (y2 - 35)) / 2;
    if (!std::isfinite(direction))
        direction = 0;
    const double theta = (direction - 90) * 3.1415926 / 180;
    const int ex = ClampToInt(cx + std::cos(theta) * (x2 - x1 - 70) * 0.5, cx);
    const int ey = ClampToInt(cy + std::sin(theta) * ((y2 - 35) - (y1 + 35)) * 0.5, cy);
    return QLine(cx, cy, ex, ey);
}

bool CRoundMeterStc::OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid)
{
    if (!painter || !m_keepBackground)
        return CIMeterStc::OnDraw(painter, bounds, invalid);
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        // The key holds what the kept picture depends on; values, units, precisions and the text
        // colour are left out because they only feed the value lines, drawn fresh on every paint.
        out << bounds << m_speedTitle << m_dirTitle << m_titleFontColor << m_pannelBkgColor << m_textBkgColor;
    }
    m_surface.KeepBackground(bounds, key, [&](QPainter& memory) {
        // m_background is written only inside this callback, so paints that skip the redraw reuse
        // the layout from the last one.
        m_background = DrawBands(memory, bounds);
        if (!m_dial.isNull()) {
            memory.drawImage(m_background.needleBox.topLeft(), m_dial);
            m_background.dialInk = m_background.needleBox;
        }
    });
    const QString speed = SpeedLine();
    const QString direction = DirectionLine();
    // The value lines are drawn before the dial; where the dial could cover
    // part of one, only the whole panel drawn in order shows the same.
    const QRect speedInk = CenteredTextInk(TextFont(), m_background.speedBand, speed);
    const QRect directionInk = CenteredTextInk(TextFont(), m_background.directionBand, direction);
    if (m_background.dialInk.intersects(speedInk) || m_background.dialInk.intersects(directionInk))
        return CIMeterStc::OnDraw(painter, bounds, invalid);
    const QLine needle = Needle(m_background.needleBox, m_dirValue);
    const QRect needleInk = QRect(needle.p1(), needle.p2()).normalized().adjusted(-2, -2, 2, 2);
    // Everything the overlay may change: both bands, any ink of the lines beyond them, and the
    // needle with a two-pixel margin.
    const QRect reach = m_background.speedBand | m_background.directionBand | speedInk | directionInk | needleInk;
    m_surface.PaintOverBackground(*painter, bounds, reach, [&](QPainter& memory) {
        DrawLines(memory, m_background, speed, direction);
        DrawNeedle(memory, m_background.needleBox);
    });
    m_paintedOverBackground = true;
    return true;
}

CRoundMeterStc::Layout CRoundMeterStc::DrawBands(QPainter& p, const QRect& bounds)
{
    const int L = bounds.left();
    const int T = bounds.top();
    const int R = L + bounds.width();
    const int B = T + bounds.height();
    const QString title = JoinedTitle();
    const int H = BandHeight(title);

    // Example: bounds of 300 by 400 at the origin with H 30 give the title band at 0 to 30, the
    // dial area from 30 with height 310, the speed band at 340 and the direction band at 370.
    FillAndFrame(p, bounds);
    FrameLine(p, L, R, T + H);
    FrameLine(p, L, R, B - H);
    FrameLine(p, L, R, B - 2 * H);
    FillArgb(p, QRect(L, T, R - L, H), m_textBkgColor);
    FillArgb(p, QRect(L, B - 2 * H, R - L, H), m_textBkgColor);
    FillArgb(p, QRect(L, B - H, R - L, H), m_textBkgColor);
    Layout layout;
    layout.dialArea = QRect(L, T + H, R - L, (B - 2 * H) - (T + H));
    FillArgb(p, layout.dialArea, m_pannelBkgColor);

    p.setFont(TextFont());
    CenteredText(p, QRect(L, T, R - L, H), title, FromRgb(m_titleFontColor));
    layout.speedBand = QRect(L, B - 2 * H, R - L, H);
    layout.directionBand = QRect(L, B - H, R - L, H);
    layout.needleBox = NeedleBox(layout.dialArea);
    return layout;
}

void CRoundMeterStc::DrawLines(QPainter& p, const Layout& layout, const QString& speed, const QString& direction)
{
    p.setFont(TextFont());
    CenteredText(p, layout.speedBand, speed, FromRgb(m_textColor));
    CenteredText(p, layout.directionBand, direction, FromRgb(m_textColor));
}

void CRoundMeterStc::Draw(QPainter& p, const QRect& bounds)
{
    const Layout layout = DrawBands(p, bounds);
    const QString speed = SpeedLine();
    DrawLines(p, layout, speed, DirectionLine());
    DrawDial(p, layout.dialArea);
}

QRect CRoundMeterStc::NeedleBox(const QRect& area) const
{
    if (m_dial.isNull())
        return area;
    // The dial is centred in the area. Example: an area at (0, 30) of 300 by 240 puts its top left
    // at (50, 50).
    const int x = area.left() + (area.width() - 200) / 2;
    const int y = area.top() + (area.height() - 200) / 2;
    return QRect(x, y, m_dial.width(), m_dial.height());
}

void CRoundMeterStc::DrawDial(QPainter& p, const QRect& area)
{
    const QRect box = NeedleBox(area);
    if (!m_dial.isNull())
        p.drawImage(box.topLeft(), m_dial);
    DrawNeedle(p, box);
}

void CRoundMeterStc::DrawNeedle(QPainter& p, const QRect& box)
{
    p.save();
    p.setPen(QPen(QColor(255, 0, 0), 1));
    // Through the pixels' centres, so the needle stays one crisp pixel wide.
    const QLine needle = Needle(box, m_dirValue);
    p.drawLine(QLineF(needle).translated(0.5, 0.5));
    p.restore();
}
