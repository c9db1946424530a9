#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// The periods that the statistics divide a span into. Instants are wall-clock
// seconds since 1970-01-01 00:00:00 (a record's date and clock fields, no zone), as
// YearReader hands them out. Every period is (start, end]: a reading's time closes
// the interval it measures, so the reading stamped on the boundary of two periods
// counts in the earlier one only (the 00:00 reading of a rain gauge holds the
// last minutes of the day before). Sums over neighbouring periods never count a
// reading twice, and a day here is the rain sheet's window at observation hour 0.
namespace Statistics {

enum Kind : int {
    kRawValues = 0,
    kSpan = 1,
    kYears = 2,
    kQuarters = 3,
    kMonths = 4,
    kDays = 5,
    kHours = 6,
    kTenMinutes = 7,
    kKindCount = 8
};

// The label formats of the periods in one language (C-style %d / %02d / %04d
// fields filled in order).
struct LabelTexts
{
    QString year;                   // year
    std::array<QString, 4> quarter; // year
    QString month;                  // year, month
    QString day;                    // year, month, day
    QString hour;                   // year, month, day, hour
    QString tenMinutes;             // year, month, day, hour, minute

    // The program's own texts of the language (0 Chinese, 1 English).
    static LabelTexts Load(int language);
};

struct PeriodList
{
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;   // inclusive (the starts are not)
    QStringList labels;

    std::size_t size() const { return starts.size(); }
    void Append(std::int64_t start, std::int64_t end, const QString& label);
};

// The span is (s, t] as well. Each builder gives the aligned periods that share
// an instant with it (so a span ending on 00:00:00 of a day does not reach into
// that day), and an empty list when s is not before t.
PeriodList BuildSpanPeriod(std::int64_t s, std::int64_t t);
PeriodList BuildYearPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts);
PeriodList BuildQuarterPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts);
PeriodList BuildMonthPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts);
PeriodList BuildDayPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts);
PeriodList BuildHourPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts);
PeriodList BuildTenMinutePeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts);
// The builder of a kind 1 … 7; empty for any other kind.
PeriodList BuildPeriods(int kind, std::int64_t s, std::int64_t t, const LabelTexts& texts);

// "yyyy-MM-dd HH:mm:ss" of wall-clock seconds.
QString WallText(std::int64_t seconds);
// Fills the %d, %0Nd fields of a format in order.
QString FormatFields(const QString& format, std::initializer_list<int> values);

} // namespace Statistics
