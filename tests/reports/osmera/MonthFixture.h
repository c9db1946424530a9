#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Report databases for the tests: a pmonth table with the program's column set,
// rows given as id_num and the 33 fields (null QVariants for NULL).
namespace monthfixture {

// Creates the file with an empty pmonth (TEXT columns).
bool CreateTable(const QString& path);
// One row: id_num and 33 values in the table's field order.
bool InsertRow(const QString& path, int idNum, const QVariantList& fields);
// A row whose label is "<id>", whose hour h holds "<id>.<h>" and whose statistics hold "s<id>.<k>".
QVariantList SampleRow(int idNum);
// An empty database file without pmonth.
bool CreateEmptyDatabase(const QString& path);

} // namespace monthfixture
