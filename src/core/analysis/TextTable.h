#pragma once

#include "core/analysis/ListSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A list as the statistics sheets fill it: headings and the rows' cell texts.
class StatisticsList : public ListSource
{
public:
    QStringList headings;
    QList<QStringList> rows;

    int ListColumnCount() const override { return int(headings.size()); }
    QString ListHeading(int column) const override { return headings.value(column); }
    qsizetype ListRowCount() const override { return rows.size(); }
    QString ListCell(qsizetype row, int column) const override { return rows.value(row).value(column); }
};

// The plain text table of the statistics sheets, UTF-8 with CRLF line ends:
// the title (it carries its own line end), a rule, the headings, a rule, one line
// per row (every cell followed by two spaces), a rule, and the footer text with
// the time "yyyy-MM-dd HH:mm:ss" and no line end.
namespace TextTable {

struct Layout
{
    int titleRule = 0;       // dashes under the title
    int tableRule = 0;       // dashes around the rows
    int firstHeadingPad = 0; // spaces after the first heading
    int headingPad = 0;      // spaces after every further heading
};

// The daily rainfall sheet's table.
inline constexpr Layout kRainfall{41, 50, 12, 12};
// The pan evaporation sheets' table.
inline constexpr Layout kEvaporation{90, 90, 8, 2};

QByteArray Build(const Layout& layout, const QString& title, const ListSource& list, const QString& footer,
                 const QDateTime& now);

// Creates the file or replaces it whole; false with the reason in error (an
// old file stays as it was).
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace TextTable
