/*
 * Computes the statistics of one station channel over a span and shows them as a table. Run checks
 * the request, builds the periods of the asked kind, then reads the span forward in portions
 * through YearReader, either keeping each valid raw reading or feeding every reading to a
 * PeriodAggregator; afterwards only the periods that received a reading are kept. The second Run
 * opens its own connection under a WorkGuard, for a worker thread. ResultModel holds one Result
 * and the column headings and formats cells only when the list or a view asks for them.
 */
#include "core/analysis/StatisticsRun.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/CellFormat.h"
#include "core/storage/WorkGuard.h"
#include "core/storage/YearReader.h"

using namespace Qt::StringLiterals;

namespace Statistics {

namespace {

// Span read per statement: a cancel is noticed within one portion, and a
// portion is long enough for the reader to split it over its connections.
constexpr std::int64_t kPortionSeconds = 183 * 86400;

// Only the two sample tables are accepted; on false the table is left unset and Run stops before
// reading.
bool SampleTable(const QString& name, YearReader::Table& table)
{
    if (name == u"dCurrent"_s)
        table = YearReader::Table::Current;
    else if (name == u"dHistory"_s)
        table = YearReader::Table::History;
    else
        return false;
    return true;
}

// The periods that hold a reading, with their labels; the empty ones are left out.
void KeepCountedPeriods(const PeriodList& periods, const PeriodAggregator& aggregator, Result& result)
{
    // Each stat takes its label by the same index from the periods the aggregator was built from,
    // so labels and stats stay paired when empty periods are skipped.
    const std::vector<PeriodStat>& stats = aggregator.Stats();
    for (std::size_t i = 0; i < stats.size(); ++i) {
        if (stats[i].count == 0)
            continue;
        result.labels.append(periods.labels[qsizetype(i)]);
        result.stats.push_back(stats[i]);
    }
}

} // namespace

int ChannelOfColumn(const QString& column)
{
    if (!column.startsWith(u'e'))
        return 0;
    bool ok = false;
    const int channel = column.mid(1).toInt(&ok);
    // The round trip through QString::number rejects forms toInt accepts: "e01" and "e+5" parse to
    // 1 and 5 but rebuild as "e1" and "e5", so both give 0.
    return ok && channel >= 1 && channel <= 16 && column == u"e"_s + QString::number(channel) ? channel : 0;
}

QString ValueText(double value, int decimals)
{
    if (IsMissingValue(value))
        return u"-"_s;
    // Decimals are clamped to 0 … 10: 12 gives ten places, -1 gives none.
    return QString::number(value, 'f', qBound(0, decimals, 10));
}

Result Run(DbConnection& conn, const Request& request, const std::atomic<bool>& cancel)
{
    Result result;
    result.kind = request.kind;
    result.summed = request.summed;
    YearReader::Table table;
    if (!SampleTable(request.table, table)) {
        result.ok = false;
        result.error = u"not a sample table: "_s + request.table;
        return result;
    }
    // A bad kind or an inverted span gives an empty result that still has ok set, so it lists as
    // no rows rather than as an error.
    if (request.kind < kRawValues || request.kind >= kKindCount || request.from > request.to)
        return result;

    PeriodList periods;
    if (request.kind != kRawValues) {
        periods = BuildPeriods(request.kind, request.from, request.to, request.texts);
        if (periods.size() == 0)
            return result;
    }
    PeriodAggregator aggregator(periods);
    YearReader reader(conn);
    // The periods may reach beyond the span; the read covers them all. The raw
    // listing shows [from, to]; the periods are (start, end], read here as the
    // reader's [start + 1, end + 1) of whole seconds.
    const std::int64_t first = request.kind == kRawValues ? request.from : periods.starts.front() + 1;
    const std::int64_t endExcl = (request.kind == kRawValues ? request.to : periods.ends.back()) + 1;
    const bool raw = request.kind == kRawValues;
    for (std::int64_t from = first; from < endExcl; from += kPortionSeconds) {
        // The flag is checked only between portions, so a cancel waits for the current portion (up
        // to 183 days of readings) to finish.
        if (cancel.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            break;
        }
        // The last portion is cut at endExcl, so no portion reads past the span.
        const std::int64_t to = std::min(from + kPortionSeconds, endExcl);
        const bool ok = reader.Read(request.idfac, table, {request.channel}, YearReader::FromWallSeconds(from),
                                    YearReader::FromWallSeconds(to), [&](qint64 seconds, const double* values) {
                                        // Period kinds pass every reading, missing values
                                        // included, to the aggregator; the raw listing drops
                                        // missing values here.
                                        if (!raw) {
                                            aggregator.Add(seconds, values[0]);
                                        } else if (!IsMissingValue(values[0])) {
                                            result.times.push_back(seconds);
                                            result.values.push_back(values[0]);
                                        }
                                    });
        // A failed read stops the loop; the rows and period figures gathered so far stay in the
        // result with ok false.
        if (!ok) {
            result.ok = false;
            result.error = reader.LastError();
            break;
        }
    }
    // Also after a cancel or an error, so the periods show what was read up to then.
    if (!raw)
        KeepCountedPeriods(periods, aggregator, result);
    return result;
}

Result Run(WorkGuard& work, const DbConnectionSettings& settings, const Request& request)
{
    AnalysisDb db;
    work.Guard(db.Connection());
    // The failure result copies kind and summed as the other Run does, so it still reads as the
    // requested kind.
    if (!db.Open(settings, u"statistics")) {
        Result result;
        result.kind = request.kind;
        result.summed = request.summed;
        result.ok = false;
        result.error = db.LastError();
        return result;
    }
    return Run(db.Connection(), request, work.CancelFlag());
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent)
{
}

// Resets the result too, since its rows were shaped for the old columns.
void ResultModel::SetColumns(const QStringList& headings)
{
    beginResetModel();
    m_headings = headings;
    m_result = Result();
    endResetModel();
}

void ResultModel::SetResult(Result result, int decimals)
{
    beginResetModel();
    m_result = std::move(result);
    m_decimals = decimals;
    endResetModel();
}

// Headings stay; only the rows go.
void ResultModel::Clear()
{
    beginResetModel();
    m_result = Result();
    endResetModel();
}

QString ResultModel::ListCell(qsizetype row, int column) const
{
    if (row < 0 || row >= ListRowCount() || column < 0 || column >= ListColumnCount())
        return {};
    const std::size_t r = std::size_t(row);
    // Raw results use two columns: the time in column 0 and the value in any other.
    if (m_result.kind == kRawValues)
        return column == 0 ? WallText(m_result.times[r]) : ValueText(m_result.values[r], m_decimals);
    if (column == 0)
        return m_result.labels[row];
    const PeriodStat& s = m_result.stats[r];
    // A summed result shows the sum in every column after the label.
    if (m_result.summed)
        return ValueText(s.sum, m_decimals);
    switch (column) {
    case 1: return ValueText(s.max, m_decimals);
    case 2: return ValueText(s.min, m_decimals);
    // Column 3 and any beyond it show the average.
    default: return ValueText(s.Average(), m_decimals);
    }
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ListRowCount());
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ListColumnCount();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    // Only display text is offered; other roles get an empty variant.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return ListCell(index.row(), index.column());
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return ListHeading(section);
}

} // namespace Statistics
