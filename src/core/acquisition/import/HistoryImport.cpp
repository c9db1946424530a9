#include "core/acquisition/import/HistoryImport.h"

#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QTime>

#include <array>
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
    if (std::fabs(value - LoggerDisk::kMissing) < 0.000001)
        return LoggerDisk::kMissing;
    return std::round(value * scale) / scale;
}

} // namespace

double HistoryImporter::StoredValue(double value, int decimals)
{
    return Stored(value, DecimalScale(decimals));
}

HistoryImportResult HistoryImporter::Run(const HistoryImportRequest& request, const Progress& progress,
                                         const std::atomic_bool* cancel)
{
    HistoryImportResult result;
    if (LoggerDisk::WordCount(request.facType) == 0) {
        result.supported = false;
        return result;
    }

    DataTableWriter writer(m_conn);
    QList<DataRecord> pending;
    pending.reserve(kRecordsPerFile);
    std::vector<qint64> keys;   // TimeKey of each pending record
    qsizetype firstAt = 0;      // the pending records with the earliest and latest time
    qsizetype lastAt = 0;
    QSet<qint64> seen; // times of this station already stored, of the span in hand
    const StationScaling& s = request.scaling;
    std::array<double, 16> scale{};
    for (size_t k = 0; k < 16; ++k)
        scale[k] = DecimalScale(s.dots[k]);

    // The stored times of the station within the span of one file's records.
    const auto loadStored = [&]() {
        seen.clear();
        seen.reserve(pending.size());
        QSqlQuery query(m_conn.Db());
        if (!m_conn.Prepare(query, u"SELECT \"time\" FROM dHistory WHERE idfac = ? AND \"time\" >= ? AND \"time\" <= ?"_s))
            return false;
        query.addBindValue(request.facIndex);
        query.addBindValue(m_conn.TimeValue(pending[firstAt].time));
        query.addBindValue(m_conn.TimeValue(pending[lastAt].time));
        if (!m_conn.Run(query))
            return false;
        while (query.next())
            seen.insert(TimeKey(DbTimeText(query.value(0))));
        return true;
    };

    const auto onRecord = [&](const LoggerDisk::LoggerRecord& r) {
        DataRecord row;
        row.idfac = request.facIndex;
        row.time = RecordTime(r);
        for (size_t k = 0; k < 16; ++k) {
            const double calibrated = LoggerDisk::Calibrate(r.value[k], s.ratio[k], s.offset[k]);
            row.values[k] = Stored(calibrated, scale[k]);
        }
        const qint64 key = TimeKey(r.year, r.month, r.day, r.hour, r.minute, 0);
        if (pending.isEmpty()) {
            firstAt = lastAt = 0;
        } else if (key < keys[size_t(firstAt)]) {
            firstAt = pending.size();
        } else if (key > keys[size_t(lastAt)]) {
            lastAt = pending.size();
        }
        keys.push_back(key);
        pending.append(row);
        return true;
    };

    const auto onFileEnd = [&](int file, int slotsRead) {
        if (!pending.isEmpty()) {
            if (!m_conn.EnsureOpen() || !loadStored()) {
                result.dbError = m_conn.LastError();
                return false;
            }
            // Only the records whose time is new; the file's rows as they are when
            // all are (the usual case), without a copy.
            QList<DataRecord> fresh;
            bool allFresh = true;
            for (qsizetype i = 0; i < pending.size(); ++i) {
                const qsizetype before = seen.size();
                seen.insert(keys[size_t(i)]);
                const bool isNew = seen.size() != before;
                if (allFresh && !isNew) {
                    allFresh = false;
                    fresh.reserve(pending.size());
                    fresh.append(pending.mid(0, i));
                }
                if (!isNew)
                    ++result.duplicates;
                else if (!allFresh)
                    fresh.append(pending[i]);
            }
            const QList<DataRecord>& rows = allFresh ? pending : fresh;
            if (!writer.Insert(DataTableWriter::Table::History, rows)) {
                result.dbError = writer.LastError();
                return false;
            }
            result.stored += static_cast<int>(rows.size());
            pending.clear();
            keys.clear();
            // The next file is as long: the list keeps its room rather than grow again.
            pending.reserve(kRecordsPerFile);
        }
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
