#include "core/acquisition/import/HistoryImport.h"

#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/common/CommonHelpers.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// yyyyMMddHHmmss as one number: the identity of a row of one station.
qint64 TimeKey(int year, int month, int day, int hour, int minute, int second)
{
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

qint64 TimeKey(const QString& text) // "yyyy-MM-dd HH:mm:ss"
{
    if (text.size() < 19)
        return -1;
    return TimeKey(QStringView(text).mid(0, 4).toInt(), QStringView(text).mid(5, 2).toInt(),
                   QStringView(text).mid(8, 2).toInt(), QStringView(text).mid(11, 2).toInt(),
                   QStringView(text).mid(14, 2).toInt(), QStringView(text).mid(17, 2).toInt());
}

QDateTime RecordTime(const LoggerDisk::LoggerRecord& r)
{
    // A wall-clock time: only its fields are stored, and a local time would ask
    // the system for its zone on every record.
    return QDateTime(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute), Qt::UTC);
}

// The records a full data file holds.
constexpr qsizetype kRecordsPerFile = (LoggerDisk::kDataFileBlocks - 1) * LoggerDisk::kSlotsPerBlock;

// 10 to the power of a channel's decimals (0 … 9).
double DecimalScale(int decimals)
{
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    return kScales[qBound(0, decimals, 9)];
}

double Stored(double value, double scale)
{
    if (IsMissingValue(value))
        return kMissingValue;
    return std::round(value * scale) / scale;
}

} // namespace

double HistoryImporter::StoredValue(double value, int decimals)
{
    return Stored(value, DecimalScale(decimals));
}

namespace {

// The records of one data file in hand, with their time keys, until the file
// ends and the new ones among them are stored.
class FileRecords
{
public:
    FileRecords(DbConnection& conn, const HistoryImportRequest& request) : m_conn(conn), m_request(request)
    {
        m_pending.reserve(kRecordsPerFile);
        for (size_t k = 0; k < 16; ++k)
            m_scale[k] = DecimalScale(request.scaling.dots[k]);
    }

    bool IsEmpty() const { return m_pending.isEmpty(); }

    void Add(const LoggerDisk::LoggerRecord& r)
    {
        const StationScaling& s = m_request.scaling;
        DataRecord row;
        row.idfac = m_request.facIndex;
        row.time = RecordTime(r);
        for (size_t k = 0; k < 16; ++k) {
            const double calibrated = LoggerDisk::Calibrate(r.value[k], s.ratio[k], s.offset[k]);
            row.values[k] = Stored(calibrated, m_scale[k]);
        }
        const qint64 key = TimeKey(r.year, r.month, r.day, r.hour, r.minute, 0);
        if (m_pending.isEmpty()) {
            m_firstAt = m_lastAt = 0;
        } else if (key < m_keys[size_t(m_firstAt)]) {
            m_firstAt = m_pending.size();
        } else if (key > m_keys[size_t(m_lastAt)]) {
            m_lastAt = m_pending.size();
        }
        m_keys.push_back(key);
        m_pending.append(row);
    }

    // Stores the records whose time the station does not have yet and empties the
    // list; false (with result.dbError) when the database fails.
    bool Store(DataTableWriter& writer, HistoryImportResult& result, const std::atomic_bool* cancel)
    {
        if (!m_conn.EnsureOpen() || !LoadStored()) {
            result.dbError = m_conn.LastError();
            return false;
        }
        QList<DataRecord> fresh;
        const bool allFresh = TakeFresh(fresh, result.duplicates);
        const QList<DataRecord>& rows = allFresh ? m_pending : fresh;
        if (!writer.Insert(DataTableWriter::Table::History, rows)) {
            result.dbError = writer.LastError();
            const std::optional<bool> landed = writer.CommitUnknown() ? Landed(rows, cancel) : false;
            if (!landed)
                result.unsettled = int(rows.size());
            if (!landed.value_or(false))
                return false;
            result.dbError.clear();
        }
        result.stored += static_cast<int>(rows.size());
        m_pending.clear();
        m_keys.clear();
        // The next file is as long: the list keeps its room rather than grow again.
        m_pending.reserve(kRecordsPerFile);
        return true;
    }

private:
    // The answer to the rows' commit was lost: whether they are stored, which
    // their times say once the server answers again (asked every 2 s, for as
    // long as the import is not cancelled: nothing when it is first). The
    // connection asks nothing while the session it gave up may still commit.
    std::optional<bool> Landed(const QList<DataRecord>& rows, const std::atomic_bool* cancel)
    {
        const std::atomic_bool never{false};
        while (!(m_conn.EnsureOpen() && LoadStored())) {
            if (!WorkGuard::Pause(kSettleRetryMs, cancel ? *cancel : never))
                return std::nullopt;
        }
        // One transaction: all of them, or none (any there came by another way).
        return std::all_of(rows.cbegin(), rows.cend(), [this](const DataRecord& row) {
            const QDate d = row.time.date();
            const QTime t = row.time.time();
            return m_seen.contains(TimeKey(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()));
        });
    }

    static constexpr int kSettleRetryMs = 2000;

    // The stored times of the station within the span of the records in hand.
    bool LoadStored()
    {
        m_seen.clear();
        m_seen.reserve(m_pending.size());
        QSqlQuery query(m_conn.Db());
        if (!m_conn.Prepare(query, u"SELECT \"time\" FROM dHistory WHERE idfac = ? AND \"time\" >= ? AND \"time\" <= ?"_s))
            return false;
        query.addBindValue(m_request.facIndex);
        query.addBindValue(m_conn.TimeValue(m_pending[m_firstAt].time));
        query.addBindValue(m_conn.TimeValue(m_pending[m_lastAt].time));
        if (!m_conn.Run(query))
            return false;
        while (query.next())
            m_seen.insert(TimeKey(DbTimeText(query.value(0))));
        return true;
    }

    // Only the records whose time is new: true when all are (the usual case), and
    // the file's rows are then stored as they are, without a copy into fresh.
    bool TakeFresh(QList<DataRecord>& fresh, int& duplicates)
    {
        bool allFresh = true;
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const qsizetype before = m_seen.size();
            m_seen.insert(m_keys[size_t(i)]);
            const bool isNew = m_seen.size() != before;
            if (allFresh && !isNew) {
                allFresh = false;
                fresh.reserve(m_pending.size());
                fresh.append(m_pending.mid(0, i));
            }
            if (!isNew)
                ++duplicates;
            else if (!allFresh)
                fresh.append(m_pending[i]);
        }
        return allFresh;
    }

    DbConnection& m_conn;
    const HistoryImportRequest& m_request;
    std::array<double, 16> m_scale{};
    QList<DataRecord> m_pending;
    std::vector<qint64> m_keys;   // TimeKey of each pending record
    qsizetype m_firstAt = 0;      // the pending records with the earliest and latest time
    qsizetype m_lastAt = 0;
    QSet<qint64> m_seen;          // times of this station already stored, of the span in hand
};

} // namespace

HistoryImportResult HistoryImporter::Run(const HistoryImportRequest& request, const Progress& progress,
                                         const std::atomic_bool* cancel)
{
    HistoryImportResult result;
    if (LoggerDisk::WordCount(request.facType) == 0) {
        result.supported = false;
        return result;
    }

    DataTableWriter writer(m_conn);
    FileRecords records(m_conn, request);
    const auto onRecord = [&](const LoggerDisk::LoggerRecord& r) {
        records.Add(r);
        return true;
    };
    const auto onFileEnd = [&](int file, int slotsRead) {
        if (!records.IsEmpty() && !records.Store(writer, result, cancel))
            return false;
        if (progress)
            progress(file, result.filesInUse, result.stored, slotsRead);
        if (cancel && cancel->load()) {
            result.cancelled = true;
            return false;
        }
        return true;
    };

    result.filesInUse = LoggerDisk::FilesInUse(request.root);
    const LoggerDisk::ReadResult read = LoggerDisk::ReadDisk(request.root, request.facType, onRecord, onFileEnd);
    result.indexRead = read.indexRead;
    result.filesInUse = read.filesInUse;
    result.countClamped = read.countClamped;
    result.missingFiles = read.missingFiles;
    result.invalid = read.skipped;
    result.slotsRead = read.records + read.skipped;
    result.readError = read.readError;
    return result;
}
