#pragma once

#include "core/monitor/FaultSummary.h"
#include "core/storage/DataRecord.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CLogFile;
class DbConnection;
class QSqlQuery;

// The XML snapshot: one element per station with the newest stored row of it,
// for other programs to read.
namespace RealtimeXml {

// One station of the snapshot, in document order.
struct Station
{
    QString name;
    QString time;
    QList<QPair<QString, QString>> attributes;   // element name, value text with unit
};

// The newest stored row of one station.
struct NewestRow
{
    QString time;
    std::array<QString, 16> columns;   // e1 … e16 as stored texts; empty for NULL
};

// What the snapshot needs of one station: its name and channel codes, and the
// name and unit of a code's element (false when there is none).
struct StationInfo
{
    int FacIndex = 0;
    QString name;
    std::array<int, 16> codes{};
};
using ElementFinder = std::function<bool(int code, int FacIndex, QString& name, QString& unit)>;

// A valid XML name made from `text`: every character that may not stand in a
// name becomes '_', a name that may not start with its first character gets a
// leading '_', and an empty one is "_".
QString XmlName(const QString& text);

// The station's element, or false when it has no channel with a known element
// (codes 100 and below, 500 and unknown elements give no attribute). A stored
// "32767" reads as `missedText`; a NULL column too.
bool MakeStation(const StationInfo& info, const NewestRow& row, const ElementFinder& find,
                 const QString& missedText, Station& out);

// The whole document, UTF-8 with its declaration. Names are made valid with
// XmlName; an attribute named twice in one station keeps its last value.
QByteArray Build(const QString& rootName, const QString& timeName, const QList<Station>& stations);

// Rebuilds the snapshot from the newest rows of dCurrent on one connection,
// whose statement it keeps prepared; it must not outlive the connection.
//
// Reading the newest rows of every station costs most of a rebuild, so on a
// SQLite file the writer reads them once and then keeps them up to date from
// the rows its owner reports as committed on the same connection. It reads
// the table again when the file was changed by any other connection, when
// told to forget (the station list changed) and for stations it has not read;
// on a server, where it cannot tell, it reads every time.
class Writer
{
public:
    explicit Writer(DbConnection& conn);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The document's own words: the root's and time attribute's names and
    // the text of a missed value.
    struct Texts
    {
        QString root;
        QString time;
        QString missed;
    };
    // In the running language; read on the GUI thread.
    static Texts RunningLanguageTexts();

    // Reads the newest row of each station, builds the document in the
    // running language and replaces `path` with it (whole, not synced: it is
    // built again from the table). False when the database or the file
    // fails; the file then keeps what it held.
    bool Write(const QList<StationInfo>& stations, const ElementFinder& find, const QString& path,
               QString* error = nullptr);
    // The same with the words given, for a thread that must not read the
    // string tables.
    bool Write(const QList<StationInfo>& stations, const ElementFinder& find, const Texts& texts,
               const QString& path, QString* error = nullptr);

    // Rows just committed to dCurrent on the writer's connection.
    void Remember(const QList<DataRecord>& rows);
    // The next rebuild reads dCurrent again.
    void Forget();

private:
    // The newest row of one station as the writer knows it. Values from
    // memory become texts only when a rebuild needs them.
    struct Known
    {
        bool present = false;
        NewestRow row;
        std::array<double, 16> values{};
        quint32 pendingTexts = 0;   // bit c: column c still to be made from values
    };

    // Whether the rows known are those of the file now.
    bool KnownRowsCurrent(int last);
    bool ReadNewestRows(int last, QString& error);
    // The row with the texts of the columns that `codes` show.
    const NewestRow* Row(int FacIndex, const std::array<int, 16>& codes);

    DbConnection& m_conn;
    std::unique_ptr<QSqlQuery> m_query;
    std::vector<Known> m_known;   // by station number - 1, up to the last read
    bool m_knownRead = false;
    qint64 m_dataVersion = -1;
};

// Tells the program's log when the snapshot cannot be written, once, with
// the reason; while it goes on, at the pace of the other long faults (with
// how many rebuilds failed); and when a rebuild writes it again. The writer's
// thread only.
class FaultLog
{
public:
    // Lines in `language` (0 Chinese, else English).
    FaultLog(CLogFile& log, int language);
    void SetPeriod(qint64 periodMs) { m_fault.SetPeriod(periodMs); }

    void Written(const QString& path);
    void Failed(const QString& path, const QString& why);

private:
    void Log(unsigned id, const QStringList& args);

    CLogFile& m_log;
    const int m_language;
    FaultSummary m_fault;
    QString m_path;   // the file the fault is about
    QElapsedTimer m_clock;
};

} // namespace RealtimeXml
