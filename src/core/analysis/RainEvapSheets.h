#pragma once

#include "core/analysis/EvaporationPairs.h"
#include "core/analysis/ObservationWindows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

class DbConnection;
class WaterAdditions;

// The rows and headings of the daily rainfall and the pan evaporation sheets, in
// the interface language, and their runs against the databases.
namespace SpecialSheets {

// A numbered text with its %d, %02d, %04d fields filled in order, and the
// forms of what it counts chosen by them (ChooseCountForms).
QString FormatNumbers(const QString& pattern, std::initializer_list<int> numbers);

QString DayLabel(const QDate& day);
QString MonthLabel(int year, int month);
// An observation hour as the hour list shows it.
QString HourText(int hour);

QStringList RainfallHeadings(int hour);
QStringList EvaporationDailyHeadings(int hour);
QStringList EvaporationMonthlyHeadings();

struct Run
{
    QList<QStringList> rows;
    bool ok = true;
    QString error;   // the database's text when ok is false
};

// One row per window with a usable reading: its day and the sum ("-" when the sum
// is the missing value). A failed read keeps the windows finished before it.
Run Rainfall(DbConnection& data, const QString& table, int idfac, int channel,
             const QList<ObservationWindow>& windows, int decimals);

QList<QStringList> EvaporationDailyRows(const QList<ObservationWindow>& windows,
                                        const QList<ObservationHourEvaporation::Pair>& pairs, int decimals);
QList<QStringList> EvaporationMonthlyRows(const QList<ObservationHourEvaporation::MonthTotal>& months,
                                          int decimals);

// The daily sheet (one row per pair) or the monthly one (one row per month). After
// a failure the pairs found before it stay; in the monthly sheet the month still
// being summed then has no row.
Run Evaporation(DbConnection& data, WaterAdditions& water, const QString& table, int idfac, int channel,
                const QList<ObservationWindow>& windows, bool monthly, int decimals);

} // namespace SpecialSheets
