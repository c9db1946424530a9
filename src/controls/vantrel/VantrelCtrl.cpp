/*
 * Implements the wind rose control. Each property setter stores its value, then copies all eight
 * chart settings into the embedded rose chart and asks for a repaint. The scriptable methods
 * normalize values into the chart or clear it. While the control is in its demonstration state,
 * every paint first reloads the sample data; InitializeWave or ClearAllData ends that state.
 */
#include "controls/vantrel/VantrelCtrl.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

// m_pChart points at the member chart, and every use of the chart goes through it behind a null
// check.
CVantrelCtrl::CVantrelCtrl(ControlModule& module) : COleControlBase(module), m_pChart(&m_chart) {}

void CVantrelCtrl::OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid)
{
    if (!painter || !m_pChart)
        return;
    // Until the demonstration state ends, this replaces any values given to PlotChart on every
    // paint.
    if (m_demo)
        LoadRoseDemoData();
    m_pChart->OnDraw(painter, bounds, invalid);
}

QPixmap CVantrelCtrl::Icon() const
{
    // A rose of sample values without its texts.
    QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(24, 24);
    p.setPen(QPen(MeterPaint::FrameColor(), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 22, 22);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 11, 11);
    static const double kShape[16] = {1, .55, .8, .4, .6, .35, .5, .3, .7, .4, .55, .3, .45, .35, .75, .5};
    QPolygonF rose;
    for (int i = 0; i < 16; ++i) {
        const double a = i * 3.1415926535 / 8;
        // Value 0 points north and the rest follow clockwise, as in the chart. For example, i = 4
        // gives a = pi/2 and the point (24 + 21 × 0.6, 24), east of the centre.
        rose << QPointF(c.x() + std::sin(a) * 21 * kShape[i], c.y() - std::cos(a) * 21 * kShape[i]);
    }
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(QColor(0, 255, 0, 110));
    p.drawPolygon(rose);
    return QPixmap::fromImage(icon);
}

void CVantrelCtrl::OnPropertyChanged()
{
    if (m_pChart) {
        // The bit pattern is kept; the chart later takes the colour from the low 24 bits and its
        // alpha from m_trans.
        m_pChart->m_fillColor = static_cast<quint32>(m_fillColor);
        m_pChart->m_trans = m_trans;
        m_pChart->m_bigTitle = m_bigTitle;
        m_pChart->m_smallTitle = m_smallTitle;
        m_pChart->m_unit = m_unit;
        m_pChart->m_minVal = m_minVal;
        m_pChart->m_maxVal = m_maxVal;
        m_pChart->m_precision = m_precision;
    }
    InvalidateControl();
}

void CVantrelCtrl::SetFillColor(qint32 value)
{
    m_fillColor = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetBigTitle(const QString& value)
{
    m_bigTitle = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetSmallTitle(const QString& value)
{
    m_smallTitle = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetUnit(const QString& value)
{
    m_unit = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetPrecision(quint8 value)
{
    m_precision = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetMinVal(double value)
{
    m_minVal = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetMaxVal(double value)
{
    m_maxVal = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetTrans(quint8 value)
{
    m_trans = value;
    OnPropertyChanged();
}

void CVantrelCtrl::SetCaption(const QString& value)
{
    // The stock caption is kept for the container and never drawn.
    m_caption = value;
    InvalidateControl();
}

void CVantrelCtrl::LoadRoseDemoData()
{
    static const QList<double> kSamples = {12.3, 25.7, 63.8, 33.0, 25.7, 96.1, 100.0, 120.5, 25.9,
                                           45.0, 32.1, 85.0, 25.6, 22.3, 47.2, 55.0, 25.0};
    // All 17 samples are divided by the largest, 120.5, so index 7 becomes 1 and 100.0 becomes
    // about 0.83.
    const std::array<double, 17> normalized = NormalizeRoseData(kSamples, 17);
    // The control's own values only: the chart keeps its copies until the next change.
    m_minVal = 0.0;
    m_maxVal = 21.0;
    m_unit = u"m/s"_s;
    m_bigTitle = u"风速玫瑰图"_s;
    m_smallTitle = u"月平均:"_s;
    m_precision = 1;
    if (!m_pChart)
        return;
    // With an empty text, the chart builds its bottom line from this value.
    m_pChart->SetBottomValue(10.4, QString());
    m_pChart->SetData(QList<double>(normalized.begin(), normalized.end()));
}

void CVantrelCtrl::InitializeWave()
{
    m_demo = false;
    if (m_pChart)
        m_pChart->ClearData();
    InvalidateControl();
}

void CVantrelCtrl::ClearAllData()
{
    InitializeWave();
}

bool CVantrelCtrl::PlotChart(const QList<double>& pfData, quint32 iSize)
{
    if (!m_pChart || iSize < 1 || iSize > 17 || iSize > static_cast<quint32>(pfData.size()))
        return true;
    // Example: pfData {2, 4, 8} with iSize 3 gives 0.25, 0.5 and 1, followed by fourteen zeros. A
    // zero value puts its vertex at the centre.
    const std::array<double, 17> normalized = NormalizeRoseData(pfData, static_cast<int>(iSize));
    m_pChart->SetData(QList<double>(normalized.begin(), normalized.end()));
    InvalidateControl();
    return true;
}

void CVantrelCtrl::SetBottomValue(double fValue, const QString& strText)
{
    // No repaint is requested here; the new bottom line shows at the next paint.
    if (m_pChart)
        m_pChart->SetBottomValue(fValue, strText);
}
