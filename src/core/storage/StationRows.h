#pragma once

#include "core/storage/DbSchema.h"

#include <QList>
#include <QString>

// Rows keyed by station number follow their station when a station is deleted and
// the later ones move down by one: equ, the user elements and the data tables of
// every database. The deleted station's own rows are removed, or, when they are
// to be kept, given the number 0, which no station reads (its equ row always goes).
namespace StationRows {

struct KeyedTable
{
    QString table;
    QString column;   // the station number
    bool timed;       // a data table: rows in (station, time) order, as many as years of readings
};

// The tables of one database that are keyed by station number, in the order
// they are changed.
QList<KeyedTable> Tables(DbKind kind);

} // namespace StationRows
