#pragma once

#include "core/analysis/ListSource.h"
#include "core/analysis/StatAggregate.h"
#include "core/analysis/StatPeriods.h"
#include "core/storage/DbConnectionSettings.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

class DbConnection;
class WorkGuard;

namespace Statistics {

// What one computation asks: a station's channel of dCurrent or dHistory over a
// span (wall-clock seconds), by kind: the raw values of [from, to], or the
// figures of the periods of (from, to] (see StatPeriods).
struct Request
{
    int idfac = -1;
    QString table;
    int channel = 0;          // 1 … 16
    int kind = kRawValues;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool summed = false;      // rain or evaporation: the sum only
    LabelTexts texts;
};

// What it found. Raw values: times and values of every valid reading. Periods:
// the label and the figures of every period that had a valid value.
struct Result
{
    int kind = kRawValues;
    bool summed = false;
    std::vector<std::int64_t> times;
    std::vector<double> values;
    QStringList labels;
    std::vector<PeriodStat> stats;
    bool ok = true;
    bool cancelled = false;
    QString error;

    qsizetype Rows() const { return kind == kRawValues ? qsizetype(times.size()) : labels.size(); }
};

// The channel of a data column "e1" … "e16"; 0 for anything else.
int ChannelOfColumn(const QString& column);

// One forward read of the span's time and the channel, bucketed as it comes.
// cancel is looked at between portions of the span; a cancelled run ends with
// cancelled set and the rows so far.
Result Run(DbConnection& conn, const Request& request, const std::atomic<bool>& cancel);
// The same on a connection of its own that `work` guards (for a worker
// thread); the work's cancel ends it.
Result Run(WorkGuard& work, const DbConnectionSettings& settings, const Request& request);

// The value cell of the list: "-" for the missing value, else with the decimals.
QString ValueText(double value, int decimals);

// The statistics list: the result's rows, cells formatted when shown.
class ResultModel : public QAbstractTableModel, public ListSource
{
    Q_OBJECT

public:
    explicit ResultModel(QObject* parent = nullptr);

    // New columns (heading texts); the rows go.
    void SetColumns(const QStringList& headings);
    void SetResult(Result result, int decimals);
    void Clear();
    const Result& Current() const { return m_result; }

    int ListColumnCount() const override { return int(m_headings.size()); }
    QString ListHeading(int column) const override { return m_headings.value(column); }
    qsizetype ListRowCount() const override { return m_result.Rows(); }
    QString ListCell(qsizetype row, int column) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headings;
    Result m_result;
    int m_decimals = 0;
};

} // namespace Statistics
