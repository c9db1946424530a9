#pragma once

#include <QByteArray>
#include <QString>

// A list as an analysis dialog shows it: column headings and the cell texts of
// every row, in display order. Export, print and backup read only this.
class ListSource
{
public:
    virtual ~ListSource() = default;
    virtual int ListColumnCount() const = 0;
    virtual QString ListHeading(int column) const = 0;
    virtual qsizetype ListRowCount() const = 0;
    virtual QString ListCell(qsizetype row, int column) const = 0;
    // The cell's text appended as UTF-8; lists of many rows write it directly.
    virtual void AppendListCellUtf8(qsizetype row, int column, QByteArray& out) const
    {
        out.append(ListCell(row, column).toUtf8());
    }
};
