#include "controls/keswyn/ScaleMeterStc.h"

#include "controls/keswyn/TubePictures.h"
#include "core/common/NumberText.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace MeterPaint;

CScaleMeterStc::CScaleMeterStc() = default;

const QImage& CScaleMeterStc::TubePicture(int colorType)
{
    return TubePictures::Tube(colorType % 7);
}

const QImage& CScaleMeterStc::FillPicture(int colorType)
{
    return TubePictures::Fill(colorType % 7);
}

int CScaleMeterStc::FillHeight(double value, double min, double max)
{
    if (max < value)
        return 200;
    const double range = (max - min) / 200;
    if (range == 0 || std::isnan(range) || std::isnan(value))
        return -1;
    const double height = (value - min) / range;
    if (!(height >= 0))
        return -1;
    return static_cast<int>(std::min(height, 200.0));
}

QStringList CScaleMeterStc::ScaleLabels(double min, double max)
{
    const double step = (max - min) / 10;
    QStringList labels;
    for (int k = 0; k <= 10; ++k)
        labels << FormatG(max - k * step);
    return labels;
}

void CScaleMeterStc::Draw(QPainter& p, const QRect& bounds)
{
    const int L = bounds.left();
    const int T = bounds.top();
    const int R = L + bounds.width();
    const int B = T + bounds.height();
    const int H = DrawTitleBand(p, bounds);
    FrameLine(p, L, R, B - H);
    FillArgb(p, QRect(L, B - H, R - L, H), m_titleBkgColor);
    const QString text = ValueText();
    if (!m_text.isEmpty())
        m_value = m_min;
    CenteredText(p, QRect(L, B - H, R - L, H), text, FromRgb(m_textColor));

    DrawScale(p, QRect(L, T + H, R - L, (B - H) - (T + H)));
}

void CScaleMeterStc::DrawScale(QPainter& p, const QRect& area)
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
    if (!tube.isNull()) {
        x = l + (r - l - tw) / 2;
        y = t + (b - t - th) / 2;
        p.drawImage(x, y, tube);
    }
    const int tubeRight = tube.isNull() ? r : x + tw;

    p.setFont(ScaleFont());
    const QFontMetrics metrics(p.font());
    p.setPen(QColor(0, 0, 255));
    p.drawText(tubeRight + 2, y + metrics.ascent(), m_unit);

    p.setPen(FromRgb(m_titleFontColor));
    const QStringList labels = ScaleLabels(m_min, m_max);
    for (int k = 0; k < labels.size(); ++k) {
        const int w = metrics.horizontalAdvance(labels[k]);
        const int h = metrics.height();
        p.drawText(x - 1 - w, y + 6 + 20 * k - h / 2 + metrics.ascent(), labels[k]);
    }

    const QImage& fill = FillPicture(m_colorType);
    const int height = FillHeight(m_value, m_min, m_max);
    // An empty part of the picture would be taken as the whole of it.
    if (height <= 0 || fill.isNull())
        return;
    p.drawImage(QPoint(x + 13, y + 205 - height), fill, QRect(0, 0, fill.width(), height));
}
