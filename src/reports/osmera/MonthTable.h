#pragma once

#include <QString>

#include <array>

class ProgramFolder;

// One month of one element as read from the report database: 38 rows of 33
// fields (title, element name, row label, the hours 0 ... 23, the sums, means,
// highest and lowest value).
struct MonthCells
{
    static constexpr int kRows = 38;
    static constexpr int kFields = 33;

    std::array<std::array<QString, kFields>, kRows> cells;

    const QString& At(int row, int field) const
    {
        return cells[static_cast<size_t>(row)][static_cast<size_t>(field)];
    }
};

// How a read of the table ended.
enum class MonthReadStatus {
    Ok,             // rows were read
    Empty,          // the table holds no rows
    MissingFile,    // the database file does not exist
    MissingTable,   // the file has no table pmonth
    DbError         // the database refused; error holds its text
};

struct MonthRead
{
    MonthReadStatus status = MonthReadStatus::Ok;
    int rows = 0;
    QString error;
};

namespace MonthTable {

// <program folder>/Tools/baobiao/drm.db
QString DatabasePath(const ProgramFolder& folder);

// Reads the first 38 rows of pmonth in ascending id_num into the cells; a NULL
// gives an empty cell. Cells filled before a failure stay, the rest stay empty.
MonthRead Read(const QString& databasePath, MonthCells& cells);

} // namespace MonthTable
