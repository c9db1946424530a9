/*
 * Draws the scale meter panel: a title band at the top, a value band at the bottom, and between
 * them the tube picture with a unit, eleven labels and a fill column whose height follows the
 * value. Draw paints all of it in order: bands, value text, then scale and fill. OnDraw keeps the
 * bands and scale marks as a background, keyed by the bounds and the settings they show, and
 * paints only the value text and the fill over it. The background step records the band height,
 * the tube's corner and the scale's ink rectangle, which the painting over it then reads.
 */
#include "controls/keswyn/ScaleMeterStc.h"

#include "controls/keswyn/TubePictures.h"
#include "core/common/NumberText.h"

#include <QDataStream>
#include <QIODevice>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace MeterPaint;

CScaleMeterStc::CScaleMeterStc() = default;

const QImage& CScaleMeterStc::TubePicture(int colorType)
{
    // A negative type stays negative here; Tube brings it into 0 ... 6 as well.
    return TubePictures::Tube(colorType % 7);
}

const QImage& CScaleMeterStc::FillPicture(int colorType)
{
    return TubePictures::Fill(colorType % 7);
}

int CScaleMeterStc::FillHeight(double value, double min, double max)
{
    // Checked first, so a value above max fills the tube even when the range is empty or reversed.
    // For example, 0 ... 100 with value 150 gives 200.
    if (max < value)
        return 200;
    // Value units per pixel of the 200-pixel tube; for example, 0 ... 100 gives 0.5.
    const double range = (max - min) / 200;
    if (range == 0 || std::isnan(range) || std::isnan(value))
        return -1;
    const double height = (value - min) / range;
    // Also catches a NaN height from infinite inputs. A value below the minimum, such as -10 in 0
    // ... 100, gives -20 and so no fill.
    if (!(height >= 0))
        return -1;
    // Truncates toward zero: 50.7 in 0 ... 100 gives 101.4, so 101 pixels.
    return static_cast<int>(std::min(height, 200.0));
}

QStringList CScaleMeterStc::ScaleLabels(double min, double max)
{
    // Ten equal steps from max down to min; for example, 0 ... 100 gives 100, 90, ..., 0.
    const double step = (max - min) / 10;
    QStringList labels;
    for (int k = 0; k <= 10; ++k)
        labels << FormatG(max - k * step);
    return labels;
}

QRect CScaleMeterStc::ScaleArea(const QRect& bounds, int titleHeight, int valueHeight)
{
    // The full-width rows between the title band and the value band.
    return QRect(bounds.left(), bounds.top() + titleHeight, bounds.width(),
                 bounds.height() - titleHeight - valueHeight);
}

int CScaleMeterStc::ValueBandHeight() const
{
    // As high as a one-line title band: a title on two lines takes its room
    // from the scale, not from the value.
    return BandHeight(m_title.section(u'\n', 0, 0));
}

QRect CScaleMeterStc::ValueBand(const QRect& bounds, int H)
{
    // The bottom H rows of the bounds.
    return QRect(bounds.left(), bounds.top() + bounds.height() - H, bounds.width(), H);
}

bool CScaleMeterStc::OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid)
{
    // Without a painter, or with keeping switched off, the base class paints the panel.
    if (!painter || !m_keepBackground)
        return CIMeterStc::OnDraw(painter, bounds, invalid);
    // The unit, range and colour type are appended so that a change to any of them gives a new
    // key.
    QByteArray key = BackgroundKey(bounds);
    {
        QDataStream out(&key, QIODevice::Append);
        out << m_unit << m_min << m_max << quint8(m_colorType % 7);
    }
    // Besides drawing the background, the lambda stores the band height, the tube's corner and the
    // scale's ink, which the checks and the painting below read.
    m_surface.KeepBackground(bounds, key, [&](QPainter& memory) {
        m_backgroundBand = DrawBands(memory, bounds);
        m_backgroundInk =
            DrawScaleMarks(memory, ScaleArea(bounds, m_backgroundBand, ValueBandHeight()), m_backgroundTube);
    });
    // The value text is drawn before the scale; where the scale could cover
    // part of it, only the whole panel drawn in order shows the same.
    const QRect valueBand = ValueBand(bounds, ValueBandHeight());
    const QRect textInk = CenteredTextInk(TextFont(), valueBand, ValueText());
    if (m_backgroundInk.intersects(textInk))
        return CIMeterStc::OnDraw(painter, bounds, invalid);
    // The fill's column inside the tube, 13 pixels right and 5 down from the tube's corner. It is
    // 200 rows high, the fill's full travel.
    const QRect fillColumn(m_backgroundTube + QPoint(13, 5), QSize(FillPicture(m_colorType).width(), 200));
    // Repaints only the value band, the text's ink (which may reach outside the band) and the fill
    // column over the background.
    m_surface.PaintOverBackground(*painter, bounds, valueBand | textInk | fillColumn, [&](QPainter& memory) {
        DrawValue(memory, valueBand);
        DrawFill(memory, m_backgroundTube);
    });
    // Records that this paint used the kept background.
    m_paintedOverBackground = true;
    return true;
}

int CScaleMeterStc::DrawBands(QPainter& p, const QRect& bounds)
{
    const int L = bounds.left();
    const int R = L + bounds.width();
    const int B = bounds.top() + bounds.height();
    const int H = DrawTitleBand(p, bounds);
    const int V = ValueBandHeight();
    // A frame line on the value band's top edge, then the band filled with the title background
    // colour.
    FrameLine(p, L, R, B - V);
    FillArgb(p, QRect(L, B - V, R - L, V), m_titleBkgColor);
    return H;
}

void CScaleMeterStc::DrawValue(QPainter& p, const QRect& band)
{
    const QString text = ValueText();
    // DrawValue runs before DrawFill in both paint paths, so a text set puts the fill at the
    // minimum. With min below max that gives height 0, and no fill shows.
    if (!m_text.isEmpty())
        m_value = m_min;
    p.setFont(TextFont());
    CenteredText(p, band, text, FromRgb(m_textColor));
}

void CScaleMeterStc::Draw(QPainter& p, const QRect& bounds)
{
    const int H = DrawBands(p, bounds);
    DrawValue(p, ValueBand(bounds, ValueBandHeight()));
    // The scale comes last and so lies over the value band wherever the two meet; OnDraw paints
    // whole in that case.
    DrawScale(p, ScaleArea(bounds, H, ValueBandHeight()));
}

void CScaleMeterStc::DrawScale(QPainter& p, const QRect& area)
{
    QPoint tubeAt;
    DrawScaleMarks(p, area, tubeAt);
    DrawFill(p, tubeAt);
}

QRect CScaleMeterStc::DrawScaleMarks(QPainter& p, const QRect& area, QPoint& tubeAt)
{
    const int l = area.left();
    const int t = area.top();
    const int r = l + area.width();
    const int b = t + area.height();
    const QImage& tube = TubePicture(m_colorType);
    const int tw = tube.width();
    const int th = tube.height();
    int x = l;
    int y = t;
    QRect ink;
    if (!tube.isNull()) {
        // Centred in the area; a tube taller or wider than the area gets a negative offset and
        // reaches past it.
        x = l + (r - l - tw) / 2;
        y = t + (b - t - th) / 2;
        p.drawImage(x, y, tube);
        ink = QRect(x, y, tw, th);
    }
    // Without a tube picture, the corner is the area's top-left and the unit starts at the area's
    // right edge.
    tubeAt = QPoint(x, y);
    const int tubeRight = tube.isNull() ? r : x + tw;

    p.setFont(ScaleFont());
    const QFontMetrics metrics(p.font());
    const int h = metrics.height();
    p.setPen(QColor(0, 0, 255));
    // The baseline sits one ascent below the tube's top, so that the text's top lines up with the
    // tube.
    p.drawText(tubeRight + 2, y + metrics.ascent(), m_unit);
    ink |= TextInk(metrics, tubeRight + 2, y + metrics.ascent(), m_unit);

    p.setPen(FromRgb(m_titleFontColor));
    const QStringList labels = ScaleLabels(m_min, m_max);
    for (int k = 0; k < labels.size(); ++k) {
        const int w = metrics.horizontalAdvance(labels[k]);
        // Label k is centred on tube row 6 + 20k, where DrawTube puts its long marks; for example,
        // k 0 falls at row 6 and k 10 at row 206.
        const int baseline = y + 6 + 20 * k - h / 2 + metrics.ascent();
        // Right-aligned one pixel left of the tube.
        p.drawText(x - 1 - w, baseline, labels[k]);
        ink |= TextInk(metrics, x - 1 - w, baseline, labels[k]);
    }
    return ink;
}

void CScaleMeterStc::DrawFill(QPainter& p, const QPoint& tubeAt)
{
    const QImage& fill = FillPicture(m_colorType);
    const int height = FillHeight(m_value, m_min, m_max);
    // An empty part of the picture would be taken as the whole of it.
    if (height <= 0 || fill.isNull())
        return;
    // The fill's bottom is at tube row 205 and its top at 205 - height; only the top height rows
    // of the fill picture are drawn.
    p.drawImage(QPoint(tubeAt.x() + 13, tubeAt.y() + 205 - height), fill, QRect(0, 0, fill.width(), height));
}
