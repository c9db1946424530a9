#pragma once

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>

class QPainter;

// The curve chart's drawing object: the settings the container gives, the
// points (oldest first, at most maxPoints) and the painting of axes, labels,
// bounds and the anti-aliased curve. The missing value 32767 is never plotted:
// the line breaks there.
class CCurvePlot
{
public:
    struct Point
    {
        double value;
        double second;
        QString label;
    };

    QString title;
    QString unit;
    bool autoScale = false;
    bool showPoints = false;
    bool showSecond = false;
    quint32 maxPoints = 200;
    int decimals = 1;
    double lower = 0.0;
    double upper = 100.0;
    int labelLines = 2;

    const std::deque<Point>& Points() const { return m_points; }

    // Back to a fresh chart without points.
    void Reset();
    void Clear() { m_points.clear(); }
    // The first count entries of each list; false when a list is shorter.
    bool Load(const QList<double>& values, const QList<double>& second, const QStringList& labels, quint32 count);
    void Add(double value, double second, const QString& label);
    // Drops the oldest points beyond maxPoints.
    void Trim();

    // The range drawn: the bounds in order, widened when they are equal (or
    // from the points with autoScale), so that the scale never divides by zero.
    std::pair<double, double> DrawnRange() const;
    static bool IsPlotted(double value);

    // Paints the whole chart.
    void Paint(QPainter& painter, const QRect& bounds) const;
    // Paints what Paint paints, from a kept picture of the parts that do not
    // change with each point (frame, titles, plot area, grid and scale) with
    // the newest value, the time labels, the curves and the bounds drawn over
    // it. The picture is redrawn when the bounds, the painter's font or a
    // setting or range it shows change. A painter that would not show the
    // picture pixel for pixel (scaled, translucent) and a layout in which a
    // label could reach into the parts drawn after it are painted whole, so
    // that the result never depends on the picture being kept.
    void PaintKept(QPainter& painter, const QRect& bounds);
    // Whether the last PaintKept drew over the kept picture.
    bool PaintedOverPicture() const { return m_paintedOverPicture; }

private:
    // Fonts and places, from the painter's font, the bounds and the settings.
    struct Layout
    {
        // The chart's faces from the painter's.
        explicit Layout(const QFont& base);

        double XOf(int slot) const { return plot.left() + (plot.width() - 1) * double(slot) / (columns - 1); }
        double YOf(double v) const { return plot.top() + (plot.height() - 1) * (high - v) / (high - low); }

        QFont font;
        QFont titleFont;
        QFontMetrics fm;
        QFontMetrics tfm;
        double low = 0.0;
        double high = 1.0;
        int dec = 1;
        int lines = 2;
        QRect plot;
        // Room for the plot; without it only the background and frame are drawn.
        bool drawable = false;
        int columns = 2;
        // The slot of the oldest point: the newest sits at the right edge.
        int first = 0;
    };
    Layout MakeLayout(const QFont& base, const QRect& bounds) const;
    // The settings as drawn.
    int Decimals() const;
    int LabelLines() const;
    int Columns() const;
    // Background and frame; title and unit.
    static void DrawFrame(QPainter& painter, const QRect& bounds);
    void DrawTitles(QPainter& painter, const QRect& bounds, const Layout& layout) const;
    static QRect TitleRect(const QRect& bounds, const Layout& layout);
    static QRect UnitRect(const QRect& bounds, const Layout& layout);
    // The newest value at the right above the plot.
    QString NewestText(const Layout& layout) const;
    QRect NewestRect(const QRect& bounds, const Layout& layout) const;
    // Plot area, horizontal grid with the scale labels when asked and the
    // side lines; adds the pixels the labels may ink to reach when given.
    void DrawScale(QPainter& painter, const QRect& bounds, const Layout& layout, bool labels, QRect* reach) const;
    // Vertical grid and time labels, each as asked, in the order of the whole paint.
    void DrawTimeAxis(QPainter& painter, const Layout& layout, bool grid, bool labels) const;
    // The time label under vertical grid line i (empty when no point is there).
    QString TimeLabel(const Layout& layout, int i, QRect& rect, int& flags) const;
    void DrawCurves(QPainter& painter, const Layout& layout) const;

    // Draws the kept picture as Paint would with the painter's settings:
    // frame, titles, scale and grid, without the newest value, the time
    // labels, the curves and the bounds.
    void DrawPicture(const QPainter& painter, const QRect& bounds, const Layout& layout, const QByteArray& key);
    // What the kept picture shows: when it differs, the picture is redrawn.
    QByteArray PictureKey(const QPainter& painter, const QRect& bounds) const;
    // Whether what PaintKept draws over the picture stays clear of the parts
    // that the whole paint draws after it.
    bool OverPictureAllowed(const QRect& bounds, const Layout& layout);
    // The pixels drawText(rect, flags, text) may ink, with the glyphs' reach kept by text.
    QRect KnownReach(const QFontMetrics& metrics, const QRect& rect, const QString& text);

    std::deque<Point> m_points;

    QImage m_picture;
    QByteArray m_pictureKey;
    std::optional<Layout> m_layout;
    // The pixels the picture's scale labels may ink (the newest value must not reach them).
    QRect m_scaleReach;
    // Whether no text of the picture reaches inside the plot's frame.
    bool m_plainInner = false;
    // How far the glyphs of each line of text reach beyond it, by line.
    QHash<QString, QMargins> m_overshoot;
    bool m_paintedOverPicture = false;
};
