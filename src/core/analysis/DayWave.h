#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class DbConnection;
class ProgramFolder;

// Days of a month by the Gregorian rule: 31 for 1, 3, 5, 7, 8, 10, 12, 28 or 29
// for 2, 30 for every other value (also for a month outside 1 … 12).
int DaysInMonth(int year, int month);

// One value per day of a month, day 1 first; a day without a valid sample has
// no value (it is never 0, which would be a real reading).
using DayValues = QList<std::optional<double>>;

// What a day's value is, by the element's base code: a rain sum (104), a pan
// evaporation (110), otherwise an average.
enum class DayWaveKind { Average, Sum, Evaporation };
DayWaveKind DayWaveKindOf(int baseCode);

struct DayWaveQuery
{
    QString table;    // dCurrent or dHistory
    int idfac = 0;
    QString column;   // e1 … e16
    int year = 0;
    int month = 0;
};

// Computes a month's daily values from the data database (one forward read of
// the month) and, for the evaporation, the water additions (table addw). Day d
// is (d 00:00:00, d + 1 00:00:00]: the reading stamped at midnight closes the day
// before, as in every other aggregate. Missing values (IsMissingValue) take part
// in nothing. Names come only from the program's own tables and columns; station
// numbers and times are bound.
class DayWaveReader
{
public:
    // water may be null: no water was ever added then.
    DayWaveReader(DbConnection& data, DbConnection* water);

    // Each appends one entry per day and returns true, or returns false with
    // LastError (the evaporation keeps the days before a failed water read).
    bool DataDayAvg(const DayWaveQuery& query, DayValues& out);
    bool DataDaySum(const DayWaveQuery& query, DayValues& out);
    // first valid level − last valid level + water added in the day; a day
    // without a valid level has no value.
    bool DataDayEvap(const DayWaveQuery& query, DayValues& out);
    bool Compute(DayWaveKind kind, const DayWaveQuery& query, DayValues& out);

    const QString& LastError() const { return m_error; }

private:
    // The valid readings of each day of the month.
    struct DayTotals
    {
        double sum = 0;
        qint64 count = 0;
        std::optional<double> first;
        std::optional<double> last;
    };
    bool ReadDays(const DayWaveQuery& query, std::vector<DayTotals>& days);
    bool Aggregate(bool average, const DayWaveQuery& query, DayValues& out);
    bool WaterAdded(const DayWaveQuery& query, int day, double& added);
    bool CheckNames(const DayWaveQuery& query);

    DbConnection& m_data;
    DbConnection* m_water;
    QString m_error;
};

// The water additions database of the program folder (Tools/zfl/zfl.db); false
// when it does not exist, which counts as no water ever added.
bool OpenWaterAdditions(const ProgramFolder& folder, DbConnection& conn);

// What the month curve sheet shows of one month: the numbers the data dialog
// writes into it.
struct DayWaveMonth
{
    int year = 0;
    int month = 0;
    int days = 0;
    QString element;
    QString station;
    std::array<QString, 31> labels;
    std::array<QString, 31> texts;
    std::array<double, 31> values{};
    double lower = 0;
    double upper = 100;
};

// The sheet's data of a computed month: day labels "%02d/%02d" (string 287 of the
// interface language), the value texts with the element's decimals and the
// smallest and largest value. A day without value (no valid sample, or not
// computed because a statement failed) keeps its label with an empty text; the
// days after the month's end have neither label nor text (and the value 0). With
// no value in the whole month both limits are 0.
DayWaveMonth MakeDayWaveMonth(int year, int month, const DayValues& values, int decimals,
                              const QString& element, const QString& station);

// The value of a day's text as the sheet plots it: none unless the whole text is
// a finite number (the text "-" of an empty sheet, an empty text or a typing
// slip give no point).
std::optional<double> DayTextValue(const QString& text);
