#pragma once

#include "core/storage/DbSchema.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The tables a backup file holds and the columns it carries of each.
namespace BackupSql {

// The measured-data tables: readings, and the evaporation stations' status
// flags (whole numbers). Each is keyed by station and time.
struct DataTable
{
    const char* name;
    int values;
    bool whole;
    // Backups made before the status flags were backed up lack the table.
    bool optional;
};
inline constexpr DataTable kDataTables[] = {
    {"dCurrent", DbSchema::kValueColumns, false, false},
    {"dHistory", DbSchema::kValueColumns, false, false},
    {"dHzdzfz", DbSchema::kStatusColumns, true, true},
};

// The columns a backup carries, as the program writes them (idm is never
// copied: each side numbers its rows itself).
QString DataColumns(const DataTable& table);

const QStringList& EquColumns();
const QStringList& EleproColumns();

// The adjustment is a whole number in a backup, as the table was first laid out.
QString EleproSelect(QStringView schema);

} // namespace BackupSql
