/*
 * Sorts wind readings into a 16-point rose plus a calm row, and reports counts, percent
 * frequencies and mean speeds per row. FindWindChannels picks the speed and direction channels
 * from a station descriptor. ReadTally reads both channels over a span through YearReader in
 * portions of up to 366 days, and adds each reading whose two values are both present to a Tally.
 * A Tally is only ever added to, so one Tally can collect several reads.
 */
#include "core/analysis/RoseSectors.h"

#include "core/analysis/CellFormat.h"
#include "core/analysis/StatisticsRun.h"
#include "core/common/WindText.h"
#include "core/registry/StationEqu.h"
#include "core/storage/YearReader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Rose {

namespace {

// A year per statement: the reader splits it over its connections, and a
// cancel still lands within one short read.
constexpr std::int64_t kPortionSeconds = 366 * 86400;

} // namespace

int RoseSector(double speed, double direction)
{
    if (speed < 0.2)
        return kCalm;
    return CompassSector(direction);
}

void Tally::Add(double speed, double direction)
{
    const std::size_t row = std::size_t(RoseSector(speed, direction));
    // The same row indexes both counts and speedSums, so the mean speed of a row is its sum
    // divided by its count.
    ++counts[row];
    speedSums[row] += speed;
}

std::int64_t Tally::Total() const
{
    std::int64_t n = 0;
    for (std::int64_t c : counts)
        n += c;
    return n;
}

double Tally::SpeedSum() const
{
    double s = 0;
    for (double v : speedSums)
        s += v;
    return s;
}

std::array<double, kRows> Tally::Frequencies() const
{
    std::array<double, kRows> f{};
    const std::int64_t n = Total();
    // With no readings every row stays zero instead of dividing by zero.
    if (n == 0)
        return f;
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = double(counts[i]) * 100.0 / double(n);
    return f;
}

std::array<double, kRows> Tally::MeanSpeeds() const
{
    std::array<double, kRows> m{};
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = counts[i] ? speedSums[i] / double(counts[i]) : 0.0;
    return m;
}

WindChannels FindWindChannels(const CStationEqu& station)
{
    WindChannels found;
    // Until both channels are found, a later channel with the same code replaces an earlier one;
    // once both are found the scan stops. Channels beyond the end of EleCodes are skipped.
    for (int k = 0; k < station.ChannelCount() && !found.Found(); ++k) {
        const int channel = Statistics::ChannelOfColumn(station.EleColumns[k]);
        if (channel == 0 || k >= station.EleCodes.size())
            continue;
        if (station.EleCodes[k] == 109)
            found.direction = channel;
        else if (station.EleCodes[k] == 108)
            found.speed = channel;
    }
    return found;
}

bool ReadTally(DbConnection& conn, int idfac, const QString& table, WindChannels channels, std::int64_t from,
               std::int64_t to, Tally& tally, QString* error, const std::atomic<bool>* cancel)
{
    YearReader::Table which;
    // Only the two sample tables are accepted; any other name fails before anything is read.
    if (table == u"dCurrent"_s) {
        which = YearReader::Table::Current;
    } else if (table == u"dHistory"_s) {
        which = YearReader::Table::History;
    } else {
        if (error)
            *error = u"not a sample table: "_s + table;
        return false;
    }
    // Missing channels or an empty span count as success, with the tally left unchanged.
    if (!channels.Found() || from > to)
        return true;
    YearReader reader(conn);
    // The span is (from, to]: whole seconds, so the reader's [from + 1, to + 1).
    const std::int64_t endExcl = to + 1;
    // For example, from = 0 and to = 86400 read [1, 86401): this takes in the reading at 86400 and
    // leaves out the one at 0.
    for (std::int64_t start = from + 1; start < endExcl; start += kPortionSeconds) {
        // A cancel returns true with whatever has been tallied so far; it is not reported as an
        // error.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return true;
        const std::int64_t stop = std::min(start + kPortionSeconds, endExcl);
        const bool ok = reader.Read(idfac, which, {channels.speed, channels.direction},
                                    YearReader::FromWallSeconds(start), YearReader::FromWallSeconds(stop),
                                    [&](qint64, const double* v) {
                                        // v[0] is the speed and v[1] the direction, in the order
                                        // the channels are passed above.
                                        if (!IsMissingValue(v[0]) && !IsMissingValue(v[1]))
                                            tally.Add(v[0], v[1]);
                                    });
        if (!ok) {
            if (error)
                *error = reader.LastError();
            return false;
        }
    }
    return true;
}

} // namespace Rose
