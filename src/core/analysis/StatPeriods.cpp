/*
 * Builds the period lists that statistics are gathered over: the whole span, years, quarters,
 * months, days, hours or ten minutes, each labelled from one language's resource formats. Times
 * are wall-clock seconds since 1970, with every day taken as 86400 seconds, and they are turned
 * into dates through QDate. Each builder takes the span (s, t] and returns an empty list when s ≥
 * t. Otherwise it covers the span with ascending, non-overlapping periods, as PeriodAggregator
 * needs.
 */
#include "core/analysis/StatPeriods.h"

#include "core/analysis/StatisticsIds.h"
#include "core/common/ResStrings.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace Statistics {

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kTen = 600;

// Floor division that also holds before 1970.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // For example, FloorDiv(-1, 86400) = -((1 + 86399) / 86400) = -1, which places second -1 on
    // 1969-12-31; plain division would give 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

QDate DateOf(std::int64_t seconds)
{
    return QDate(1970, 1, 1).addDays(FloorDiv(seconds, kDay));
}

std::int64_t SecondsOf(const QDate& date)
{
    // Gives the midnight of the date, the inverse of DateOf at a day boundary.
    return QDate(1970, 1, 1).daysTo(date) * kDay;
}

std::int64_t MonthStart(int year, int month)
{
    return SecondsOf(QDate(year, month, 1));
}

// Periods of a fixed length from the aligned start up to the aligned end.
// The builders below take the span (s, t] by its periods: the first holds s
// (whose period's end follows s), the last holds t − 1 (t itself closes that
// period when it falls on a boundary), hence the --t after the check.
template <typename Label>
PeriodList Fixed(std::int64_t first, std::int64_t endExcl, std::int64_t length, Label label)
{
    PeriodList list;
    // The last period is cut at endExcl; with aligned bounds, as every caller here passes, it ends
    // on a boundary anyway.
    for (std::int64_t start = first; start < endExcl; start += length)
        list.Append(start, std::min(start + length, endExcl), label(start));
    return list;
}

} // namespace

void PeriodList::Append(std::int64_t start, std::int64_t end, const QString& label)
{
    starts.push_back(start);
    ends.push_back(end);
    labels.append(label);
}

LabelTexts LabelTexts::Load(int language)
{
    LabelTexts t;
    t.year = LoadResString(StatisticsIds::kStrYearLabel, language);
    // The four quarter formats are taken as consecutive ids from kStrQuarterLabel.
    for (int q = 0; q < 4; ++q)
        t.quarter[std::size_t(q)] = LoadResString(StatisticsIds::kStrQuarterLabel + unsigned(q), language);
    t.month = LoadResString(StatisticsIds::kStrMonthLabel, language);
    t.day = LoadResString(StatisticsIds::kStrDayLabel, language);
    t.hour = LoadResString(StatisticsIds::kStrHourLabel, language);
    t.tenMinutes = LoadResString(StatisticsIds::kStrTenMinuteLabel, language);
    return t;
}

QString FormatFields(const QString& format, std::initializer_list<int> values)
{
    QString out;
    auto next = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        // Any character other than '%', and a '%' at the very end, is copied as it is.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        qsizetype j = i + 1;
        int width = 0;
        bool zero = false;
        if (j < format.size() && format[j] == u'0') {
            zero = true;
            ++j;
        }
        while (j < format.size() && format[j].isDigit())
            width = width * 10 + format[j++].digitValue();
        // A field not closed by 'd', or one found after the values run out, emits only the '%';
        // the rest is copied in the following steps, so "%5x" stays "%5x".
        if (j < format.size() && format[j] == u'd' && next != values.end()) {
            out += QString::number(*next++).rightJustified(width, zero ? u'0' : u' ');
            i = j;
        } else {
            out += format[i];
        }
    }
    return out;
}

QString WallText(std::int64_t seconds)
{
    const QDate d = DateOf(seconds);
    // rest is the second within the day, 0…86399, even before 1970.
    const std::int64_t rest = seconds - FloorDiv(seconds, kDay) * kDay;
    return FormatFields(u"%04d-%02d-%02d %02d:%02d:%02d"_s,
                        {d.year(), d.month(), d.day(), int(rest / kHour), int(rest % kHour / 60), int(rest % 60)});
}

PeriodList BuildSpanPeriod(std::int64_t s, std::int64_t t)
{
    PeriodList list;
    if (s >= t)
        return list;
    // The single period is labelled with both ends of the span.
    list.Append(s, t, WallText(s) + u" - "_s + WallText(t));
    return list;
}

PeriodList BuildYearPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    PeriodList list;
    if (s >= t)
        return list;
    // For example, s = 2023-01-01 00:00 and t = 2024-01-01 00:00 give a t − 1 in 2023, so the list
    // holds one year, not two.
    --t;
    const int last = DateOf(t).year();
    for (int year = DateOf(s).year(); year <= last; ++year)
        list.Append(MonthStart(year, 1), MonthStart(year + 1, 1), FormatFields(texts.year, {year}));
    return list;
}

PeriodList BuildQuarterPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    PeriodList list;
    if (s >= t)
        return list;
    --t;
    // The first period starts on the month of s, the last ends with the month of
    // t: the span is not widened to whole quarters.
    const QDate first = DateOf(s);
    const QDate last = DateOf(t);
    // endExcl is the 1st of the month after the month of t.
    const std::int64_t endExcl = SecondsOf(QDate(last.year(), last.month(), 1).addMonths(1));
    int year = first.year();
    int month = first.month();
    for (std::int64_t start = MonthStart(year, month); start < endExcl;) {
        const int quarter = (month - 1) / 3;
        // next is the start of the following quarter. For example, a start in February 2023 gives
        // quarter 0 and next 2023-04-01, so the first period covers February and March under the
        // Q1 label.
        const QDate next = QDate(year, quarter * 3 + 1, 1).addMonths(3);
        // The last quarter is clipped, so with t in May it ends on June 1.
        const std::int64_t end = std::min(SecondsOf(next), endExcl);
        list.Append(start, end, FormatFields(texts.quarter[std::size_t(quarter)], {year}));
        start = SecondsOf(next);
        year = next.year();
        month = next.month();
    }
    return list;
}

PeriodList BuildMonthPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    PeriodList list;
    if (s >= t)
        return list;
    --t;
    const QDate last = DateOf(t);
    const QDate stop = QDate(last.year(), last.month(), 1).addMonths(1);
    const QDate firstDay = DateOf(s);
    for (QDate month(firstDay.year(), firstDay.month(), 1); month < stop; month = month.addMonths(1))
        list.Append(SecondsOf(month), SecondsOf(month.addMonths(1)),
                    FormatFields(texts.month, {month.year(), month.month()}));
    return list;
}

PeriodList BuildDayPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    if (s >= t)
        return {};
    --t;
    // For example, s = 10·86400 + 5 and t = 12·86400 give a t − 1 in day 11, so the periods are
    // day 10 and day 11, with endExcl 12·86400.
    return Fixed(FloorDiv(s, kDay) * kDay, FloorDiv(t, kDay) * kDay + kDay, kDay, [&](std::int64_t start) {
        const QDate d = DateOf(start);
        return FormatFields(texts.day, {d.year(), d.month(), d.day()});
    });
}

PeriodList BuildHourPeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    if (s >= t)
        return {};
    --t;
    return Fixed(FloorDiv(s, kHour) * kHour, FloorDiv(t, kHour) * kHour + kHour, kHour, [&](std::int64_t start) {
        const QDate d = DateOf(start);
        // The hour of the day is taken from the period's own start.
        const int hour = int((start - FloorDiv(start, kDay) * kDay) / kHour);
        return FormatFields(texts.hour, {d.year(), d.month(), d.day(), hour});
    });
}

PeriodList BuildTenMinutePeriods(std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    if (s >= t)
        return {};
    --t;
    return Fixed(FloorDiv(s, kTen) * kTen, FloorDiv(t, kTen) * kTen + kTen, kTen, [&](std::int64_t start) {
        const QDate d = DateOf(start);
        const std::int64_t rest = start - FloorDiv(start, kDay) * kDay;
        return FormatFields(texts.tenMinutes, {d.year(), d.month(), d.day(), int(rest / kHour), int(rest % kHour / 60)});
    });
}

PeriodList BuildPeriods(int kind, std::int64_t s, std::int64_t t, const LabelTexts& texts)
{
    switch (kind) {
    case kSpan: return BuildSpanPeriod(s, t);
    case kYears: return BuildYearPeriods(s, t, texts);
    case kQuarters: return BuildQuarterPeriods(s, t, texts);
    case kMonths: return BuildMonthPeriods(s, t, texts);
    case kDays: return BuildDayPeriods(s, t, texts);
    case kHours: return BuildHourPeriods(s, t, texts);
    case kTenMinutes: return BuildTenMinutePeriods(s, t, texts);
    // An unknown kind gives an empty list.
    default: return {};
    }
}

} // namespace Statistics
