#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Rows read from a data table, kept compact: a year of one-minute samples is half
// a million rows. The time of row r is packed as the decimal number
// yyyyMMddHHmmss (two rows have equal times exactly when their numbers are
// equal); its values lie at values[r * columns + c], 32767 for a missing value.
struct DataRows
{
    int columns = 0;
    std::vector<std::int64_t> times;
    std::vector<double> values;

    std::size_t size() const { return times.size(); }
    double Value(std::size_t row, int column) const { return values[row * std::size_t(columns) + std::size_t(column)]; }
    void Clear()
    {
        times.clear();
        values.clear();
    }
};

// yyyyMMddHHmmss of the fields.
std::int64_t PackTime(int year, int month, int day, int hour, int minute, int second);
// The packed time of wall-clock seconds since 1970-01-01 00:00:00 (no zone).
std::int64_t PackWallSeconds(std::int64_t seconds);
// "yyyy-MM-dd HH:mm:ss" of a packed time.
QString PackedTimeText(std::int64_t packed);
void AppendPackedTime(QByteArray& out, std::int64_t packed);

// Removes every row whose time equals the time of the row above it: of each run
// of equal consecutive times the first row stays, rows with equal times that are
// not adjacent all stay. Returns the number of rows left.
std::size_t CollapseDuplicateTimes(DataRows& rows);
