/*
 * Lays out and draws the month table on a fixed page of logical units: a header with the element
 * name and hour captions, a label column, the hour columns and the statistics columns, over 38
 * rows of 20 units. The hour columns start at 21 o'clock, so HourField maps a column to its cell
 * field. DrawTable draws the title, the rules, the header texts and every cell, and restores the
 * painter afterwards.
 */
#include "reports/osmera/MonthTableLayout.h"

#include "reports/common/ReportFonts.h"
#include "reports/osmera/MonthTable.h"

#include <QFont>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The table frame spans x from 40 to 1600 and y from 40 to 880 in logical units.
constexpr int kLeft = 40;
constexpr int kTop = 40;
constexpr int kRight = 1600;
constexpr int kBottom = 880;
constexpr int kLabelRight = 100;
constexpr int kHourWidth = 50;
constexpr int kStatLeft = 1300;
constexpr int kBodyTop = 120;
constexpr int kRowHeight = 20;
// The first field of the statistics in a row of cells.
constexpr int kFirstStatField = 27;

QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

QLine Vertical(int x, int top, int bottom)
{
    return QLine(x, top, x, bottom);
}

QLine Horizontal(int y, int left, int right)
{
    return QLine(left, y, right, y);
}

} // namespace

namespace MonthTableLayout {

int HourField(int column)
{
    // Column 0 is hour 21, which is field 24. Column 3 wraps to hour 0, which is field 3, the
    // first hour field.
    return 3 + (21 + column) % 24;
}

QString HourHeader(int column)
{
    return u"%1时"_s.arg((21 + column) % 24, 2, 10, QLatin1Char('0'));
}

QList<QLine> Lines()
{
    QList<QLine> lines = {
        // Header frame
        Horizontal(kTop, kLeft, kRight), Vertical(kRight, kTop, 100),
        Horizontal(100, kLeft, kRight), Vertical(kLeft, kTop, 100),
        Vertical(kLabelRight, kTop, 100),
        Horizontal(60, kLabelRight, kRight),
        // Body frame
        Vertical(kLeft, 100, kBottom), Vertical(kLabelRight, 100, kBottom),
    };
    // Both sides of the main observations' columns: 02, 08, 14 and 20 o'clock.
    for (int k : {5, 11, 17, 23}) {
        // Column 5 is 02 o'clock, with rules at x 350 and 400. Column 23 is 20 o'clock and ends at
        // 1300, where the statistics begin.
        lines.append(Vertical(kLabelRight + kHourWidth * k, 60, kBottom));
        lines.append(Vertical(kLabelRight + kHourWidth * (k + 1), 60, kBottom));
    }
    // Statistics columns
    lines.append(Horizontal(80, 1300, 1500));
    lines.append(Vertical(1350, 80, kBottom));
    lines.append(Vertical(1450, 80, kBottom));
    lines.append(Vertical(1400, 60, kBottom));
    lines.append(Vertical(1500, 60, kBottom));
    lines.append(Vertical(1550, 60, kBottom));
    lines.append(Vertical(kRight, 100, kBottom));
    lines.append(Horizontal(kBodyTop, kLeft, kRight));
    // Below the rows that close a part of the month (counted from 1), and below each of the last six.
    for (int row : {5, 10, 11, 16, 21, 22, 27, 33, 34, 35, 36, 37, 38})
        lines.append(Horizontal(kBodyTop + kRowHeight * row, kLeft, kRight));
    return lines;
}

QList<Text> HeaderTexts(const QString& elementName)
{
    QList<Text> texts = {
        {Edges(kLeft, kTop, kLabelRight, 100), u"日 期"_s},
        {Edges(kLabelRight, kTop, kRight, 60), elementName},
    };
    for (int k = 0; k < kHourColumns; ++k) {
        const int x = kLabelRight + kHourWidth * k;
        // Each hour caption spans y 60 to 100 above its column.
        texts.append({Edges(x, 60, x + kHourWidth, 100), HourHeader(k)});
    }
    texts.append({Edges(1300, 60, 1400, 80), u"24 次"_s});
    texts.append({Edges(1400, 60, 1500, 80), u"4 次"_s});
    const QString kinds[4] = {u"合计"_s, u"平均"_s, u"合计"_s, u"平均"_s};
    for (int i = 0; i < 4; ++i) {
        const int x = kStatLeft + kHourWidth * i;
        // The four kinds stand at x 1300, 1350, 1400 and 1450, each with a dash in the 100 to 120
        // band below it.
        texts.append({Edges(x, 80, x + kHourWidth, 100), kinds[i]});
        texts.append({Edges(x, 100, x + kHourWidth, 120), u"-"_s});
    }
    texts.append({Edges(1500, 60, 1550, 100), u"最高"_s});
    texts.append({Edges(1550, 60, 1600, 100), u"最低"_s});
    texts.append({Edges(kLeft, 100, kLabelRight, kBodyTop), u"YY"_s});
    return texts;
}

QRect LabelRect(int row)
{
    const int y = kBodyTop + kRowHeight * row;
    // Row r starts at y 120 + 20r, so row 0 sits just below the 120 rule and row 37 ends at 880.
    return Edges(kLeft, y, kLabelRight, y + kRowHeight);
}

QRect HourRect(int row, int column)
{
    const int y = kBodyTop + kRowHeight * row;
    const int x = kLabelRight + kHourWidth * column;
    return Edges(x, y, x + kHourWidth, y + kRowHeight);
}

QRect StatRect(int row, int column)
{
    const int y = kBodyTop + kRowHeight * row;
    // Statistics column s starts at x 1300 + 50s; DrawTable fills it from field 27 + s.
    const int x = kStatLeft + kHourWidth * column;
    return Edges(x, y, x + kHourWidth, y + kRowHeight);
}

QString TitleText(const QString& riqi, int year, int month)
{
    // A stored title takes precedence. Otherwise the year and month are zero-padded to 4 and 2
    // digits, e.g. month 3 gives 03.
    if (!riqi.isEmpty())
        return riqi;
    return u"%1 年 %2 月"_s.arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QFont TextFont()
{
    // 100 tenths of a point gives (9600 + 360) / 720 = 13 pixels.
    return reports::SongFont(reports::PointsToPixels(100));
}

void DrawTable(QPainter& painter, const MonthCells& cells, int year, int month)
{
    using reports::DrawCellText;
    painter.save();
    const QFont font = TextFont();
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Rules are 2 units wide with flat ends, so they stop at their end points.
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));

    // The title stands left-aligned above the table, 5 units clear of it.
    const int titleHeight = font.pixelSize();
    // The title cell is one font height tall and ends 5 units above the top rule: with 13-pixel
    // text it spans y 22 to 35.
    DrawCellText(painter, QRect(kLeft, kTop - titleHeight - 5, kPageWidth, titleHeight), Qt::AlignLeft | Qt::AlignTop,
                 TitleText(cells.At(0, 0), year, month));

    for (const QLine& line : Lines())
        painter.drawLine(line);
    constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
    // The element name, like the title, comes from the first row only.
    for (const Text& text : HeaderTexts(cells.At(0, 1)))
        DrawCellText(painter, text.rect, kCentred, text.text);

    for (int r = 0; r < MonthCells::kRows; ++r) {
        DrawCellText(painter, LabelRect(r), kCentred, cells.At(r, 2));
        for (int k = 0; k < kHourColumns; ++k)
            DrawCellText(painter, HourRect(r, k), kCentred, cells.At(r, HourField(k)));
        for (int s = 0; s < kStatColumns; ++s)
            DrawCellText(painter, StatRect(r, s), kCentred, cells.At(r, kFirstStatField + s));
    }
    // Restoring leaves the caller's font, pen and brush as they were.
    painter.restore();
}

} // namespace MonthTableLayout
