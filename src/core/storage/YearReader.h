#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DbConnection;

// Reads one station's rows of a data table over a span of time, in time order, for
// the analyses that cover months and years. The rows come straight from the
// (station, time) order of the table, with bound values, and reach the caller as
// plain numbers: no QVariant per value, one statement per span.
class YearReader
{
public:
    enum class Table { Current, History, Status };

    // Wall-clock seconds since 1970-01-01 00:00:00 (the record's date and clock
    // fields, no zone) and the values of the asked channels in the asked order;
    // a channel without value reads 32767.
    using Row = std::function<void(qint64 wallSeconds, const double* values)>;

    // extraThreads: how many threads besides the caller's may read pieces of a
    // long span (four at most); by default as many as the machine's load leaves
    // idle when the read starts (ExtraThreadsNow).
    static constexpr int kByLoad = -1;
    explicit YearReader(DbConnection& conn, int extraThreads = kByLoad);
    ~YearReader();
    YearReader(const YearReader&) = delete;
    YearReader& operator=(const YearReader&) = delete;

    // Rows of station idfac with from <= time < to. channels are channel numbers,
    // 1 ... 16 (1 ... 8 for Status). False (with LastError) when a channel is out of
    // range or the database fails.
    bool Read(int idfac, Table table, const QList<int>& channels, const QDateTime& from, const QDateTime& to,
              const Row& row);

    // The rows of a span as flat arrays, for callers that keep the whole span:
    // seconds[i] is the time of row i and values[i * channels.size() + c] its value
    // of the c-th asked channel. Same rows, order and errors as Read.
    struct Rows
    {
        std::vector<qint64> seconds;
        std::vector<double> values;
    };
    bool ReadAll(int idfac, Table table, const QList<int>& channels, const QDateTime& from, const QDateTime& to,
                 Rows& out);

    QString LastError() const { return m_lastError; }

    // How many threads besides the caller's may read pieces of a long span on a
    // machine with that many cores and that running load (the caller's own work
    // among it): the cores the load leaves idle, never more than the cores besides
    // the caller's, four at most. (Fewer than two are not used: the span is then
    // read on the calling thread.)
    static int ExtraThreads(unsigned cores, double load);
    // The same for this machine now, by its load over the last minute.
    static int ExtraThreadsNow();

    // Seconds of a record time as Row hands them out, and back.
    static qint64 WallSeconds(const QDateTime& wallClock);
    static QDateTime FromWallSeconds(qint64 seconds);

private:
    bool ReadFile(const QByteArray& sql, int idfac, qint64 from, qint64 to, int channels, const Row& row);
    bool ReadServer(const QString& sql, int idfac, qint64 from, qint64 to, int channels, const Row& row);

    int Workers() const;

    DbConnection& m_conn;
    const int m_extraThreads;
    QString m_lastError;
    // The read-only connections onto the file that read the pieces of a long span,
    // kept for the reader's later spans.
    struct FileReaders;
    std::unique_ptr<FileReaders> m_fileReaders;
};
