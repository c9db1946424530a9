#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class ListSource;

// The list backup: the rows a list shows copied into a new SQLite file with one
// table `backup`: `save_time` (the time cell, primary key) and one text column per
// data column of the station, named like it (e1 … e16), holding the leading number
// of the cell written with "%g". A cell without a number ("-" for a missing
// value) is stored as NULL.
namespace ListBackup {

// The number a cell starts with (after blanks): "5.2(3)" 5.2, "123.0(ESE)" 123;
// none for "-", an empty text or other words.
std::optional<double> CellNumber(QStringView cell);

enum class Result {
    Done,         // every row stored
    FileExists,   // refused before anything was written
    DuplicateTimes,   // two rows share a time (the key): refused before anything was written
    Failed        // nothing kept (error tells why)
};

// Column 0 of the list is the time, columns 1 … n go in order into the n data
// columns. A list with columns and no rows gives the empty table. A list whose
// rows repeat a time (they stand next to each other) is refused, so the operator
// can clear the repeats first. On failure the partial file is removed.
Result Write(const QString& path, const ListSource& list, const QStringList& dataColumns, QString* error);

} // namespace ListBackup
