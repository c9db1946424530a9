#pragma once

#include "core/registry/StationEqu.h"
#include "core/storage/DataRecord.h"
#include "core/storage/DataTableWriter.h"

#include <QDateTime>
#include <QString>

class DbConnection;

// A station's year of one-minute samples with plausible weather, for the analysis
// tests and benchmarks: air temperature (e1), relative humidity (e2), air pressure
// (e3), rainfall (e4), wind speed (e5) and wind direction (e6), each with one
// decimal; e7 … e16 missing (32767), and e3 missing now and then as a sensor would
// be. The same time always gives the same record.
namespace YearFixture {

inline constexpr qint64 kYearRows = 525600;   // 365 days × 1440 minutes
inline constexpr int kChannels = 6;

// The station's descriptor as the data dialogs get it.
CStationEqu Descriptor(int idfac = 1, const QString& name = QStringLiteral("Fixture station"));

// The sample of the station at a time.
DataRecord Record(int idfac, const QDateTime& time);

// The first minute of the fixture's year (2023-01-01 00:00:00).
QDateTime YearStart();

// Stores `count` samples every `stepSeconds` from `start` (in batches, each in one
// transaction); false with error on failure.
bool Fill(DbConnection& conn, DataTableWriter::Table table, int idfac, const QDateTime& start, qint64 count,
          int stepSeconds = 60, QString* error = nullptr);

// The whole year.
inline bool FillYear(DbConnection& conn, DataTableWriter::Table table, int idfac, QString* error = nullptr)
{
    return Fill(conn, table, idfac, YearStart(), kYearRows, 60, error);
}

} // namespace YearFixture
