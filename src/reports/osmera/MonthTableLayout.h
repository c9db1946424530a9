#pragma once

#include <QLine>
#include <QList>
#include <QRect>
#include <QString>

struct MonthCells;
class QFont;
class QPainter;

// The monthly report table on its 1640 x 920 page: the ruled lines, the header
// texts and where every cell is shown. Logical units; right and bottom of a
// rectangle are the first units outside it.
namespace MonthTableLayout {

inline constexpr int kPageWidth = 1640;
inline constexpr int kPageHeight = 920;
inline constexpr int kHourColumns = 24;
inline constexpr int kStatColumns = 6;

// The field of the cells shown in hour column k (0 ... 23): the station day runs
// from 21 o'clock to 20 o'clock.
int HourField(int column);
// "21时", "22时", "23时", "00时" ... "20时"
QString HourHeader(int column);

// Every line of the table, the header frame's four edges first.
QList<QLine> Lines();

struct Text
{
    QRect rect;
    QString text;
};

// The fixed header texts and the element's name, each centred in its rectangle.
QList<Text> HeaderTexts(const QString& elementName);

// Where row r's label, hour column k and statistics column s (0 ... 5) stand.
QRect LabelRect(int row);
QRect HourRect(int row, int column);
QRect StatRect(int row, int column);

// The title: the first row's riqi, else "yyyy 年 mm 月" of the given month.
QString TitleText(const QString& riqi, int year, int month);

// 10-point text.
QFont TextFont();

// Draws the whole table with its title.
void DrawTable(QPainter& painter, const MonthCells& cells, int year, int month);

} // namespace MonthTableLayout
