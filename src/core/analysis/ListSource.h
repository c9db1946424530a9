#pragma once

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
};
