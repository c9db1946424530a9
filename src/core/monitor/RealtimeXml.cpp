#include "core/monitor/RealtimeXml.h"

#include "core/common/AtomicFile.h"
#include "core/common/CommonHelpers.h"
#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"
#include "core/monitor/MonitorLog.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace RealtimeXml {

namespace {

bool IsNameStart(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u == u':'
        || (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0x2FF)
        || (u >= 0x370 && u <= 0x37D) || (u >= 0x37F && u <= 0x1FFF) || (u >= 0x200C && u <= 0x200D)
        || (u >= 0x2070 && u <= 0x218F) || (u >= 0x2C00 && u <= 0x2FEF) || (u >= 0x3001 && u <= 0xD7FF)
        || (u >= 0xF900 && u <= 0xFDCF) || (u >= 0xFDF0 && u <= 0xFFFD);
}

bool IsNameChar(QChar ch)
{
    const char16_t u = ch.unicode();
    return IsNameStart(ch) || u == u'-' || u == u'.' || (u >= u'0' && u <= u'9') || u == 0xB7
        || (u >= 0x300 && u <= 0x36F) || (u >= 0x203F && u <= 0x2040);
}

} // namespace

QString XmlName(const QString& text)
{
    QString out;
    out.reserve(text.size() + 1);
    for (QChar ch : text) {
        // A colon would start a namespace prefix nobody declared.
        out.append(IsNameChar(ch) && ch != u':' && !ch.isSurrogate() ? ch : u'_');
    }
    if (out.isEmpty() || !IsNameStart(out.front()))
        out.prepend(u'_');
    return out;
}

bool MakeStation(const StationInfo& info, const NewestRow& row, const ElementFinder& find,
                 const QString& missedText, Station& out)
{
    out = Station{info.name, row.time, {}};
    for (int c = 0; c < 16; ++c) {
        const int code = info.codes[c];
        if (code <= 100 || code == 500)
            continue;
        QString name;
        QString unit;
        if (!find || !find(code, info.FacIndex, name, unit))
            continue;
        const QString& text = row.columns[c];
        out.attributes.append({name, (text.isEmpty() || text == MissingValueText() ? missedText : text) + unit});
    }
    return !out.attributes.isEmpty();
}

QByteArray Build(const QString& rootName, const QString& timeName, const QList<Station>& stations)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(XmlName(rootName));
    for (const Station& station : stations) {
        xml.writeStartElement(XmlName(station.name));
        // Attribute order as first set; a name set again keeps its place.
        QList<QPair<QString, QString>> attrs{{XmlName(timeName), station.time}};
        for (const auto& [name, value] : station.attributes) {
            const QString key = XmlName(name);
            auto it = std::find_if(attrs.begin(), attrs.end(), [&](const auto& a) { return a.first == key; });
            if (it != attrs.end())
                it->second = value;
            else
                attrs.append({key, value});
        }
        for (const auto& [name, value] : std::as_const(attrs))
            xml.writeAttribute(name, value);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

Writer::Writer(DbConnection& conn)
    : m_conn(conn)
{
}

Writer::~Writer()
{
    // The server releases the statement with an answer of its own.
    const DbConnection::Awaiting awaiting(m_conn);
    m_query.reset();
}

Writer::Texts Writer::RunningLanguageTexts()
{
    return {LoadResString(MonitorIds::kStrWeatherStation), LoadResString(MonitorIds::kStrTime),
            LoadResString(MonitorIds::kStrMissed)};
}

bool Writer::Write(const QList<StationInfo>& stations, const ElementFinder& find, const QString& path,
                   QString* error)
{
    return Write(stations, find, RunningLanguageTexts(), path, error);
}

bool Writer::Write(const QList<StationInfo>& stations, const ElementFinder& find, const Texts& texts,
                   const QString& path, QString* error)
{
    int last = 0;
    for (const StationInfo& info : stations)
        last = std::max(last, info.FacIndex);
    if (!KnownRowsCurrent(last)) {
        QString text;
        if (!ReadNewestRows(last, text)) {
            if (error)
                *error = text;
            return false;
        }
    }
    QList<Station> out;
    out.reserve(stations.size());
    for (const StationInfo& info : stations) {
        const NewestRow* row = Row(info.FacIndex, info.codes);
        if (!row)
            continue;
        Station station;
        if (MakeStation(info, *row, find, texts.missed, station))
            out.append(std::move(station));
    }
    // Other programs read it: a reader sees the old file or the new one,
    // whole. A power loss may cost the newest one, which the next poll round
    // builds again: no sync holds the writer up for it.
    return AtomicFile::Replace(path, Build(texts.root, texts.time, out), error, AtomicFile::NewFile::Shared,
                               AtomicFile::Sync::None);
}

void Writer::Remember(const QList<DataRecord>& rows)
{
    if (!m_knownRead)
        return;
    for (const DataRecord& r : rows) {
        if (r.idfac < 1 || r.idfac > int(m_known.size()))
            continue;
        char text[19];
        DbConnection::WallClockText(r.time, text);
        const QString time = QString::fromLatin1(text, sizeof text);
        Known& known = m_known[size_t(r.idfac - 1)];
        // The newest by time; of rows with the same time the one stored last,
        // as reading the table gives it.
        if (known.present && time < known.row.time)
            continue;
        known.present = true;
        known.row.time = time;
        known.values = r.values;
        known.pendingTexts = 0xFFFF;
    }
}

void Writer::Forget()
{
    m_knownRead = false;
    m_known.clear();
}

namespace {

// What the file's connection counts up whenever another connection (of this
// process or another) commits to the file; -1 when it cannot be read.
qint64 DataVersion(DbConnection& conn)
{
    sqlite3_stmt* stmt = conn.SqliteStatement("PRAGMA data_version");
    if (!stmt)
        return -1;
    sqlite3_reset(stmt);
    const qint64 version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_reset(stmt);
    return version;
}

} // namespace

bool Writer::KnownRowsCurrent(int last)
{
    if (!m_knownRead || last > int(m_known.size()) || m_conn.Engine() != DbEngine::Sqlite)
        return false;
    const qint64 version = DataVersion(m_conn);
    return version >= 0 && version == m_dataVersion;
}

bool Writer::ReadNewestRows(int last, QString& error)
{
    // The rows come from the server as they are read: within the bound too.
    const DbConnection::Awaiting awaiting(m_conn);
    Forget();
    if (!m_query) {
        // The newest row of every station 1 … n in one statement: one index
        // look-up per station, without a round trip each.
        const QString columns = u"c.idfac, c.\"time\", c.e1, c.e2, c.e3, c.e4, c.e5, c.e6, c.e7, c.e8, c.e9, "
                                "c.e10, c.e11, c.e12, c.e13, c.e14, c.e15, c.e16"_s;
        const QString sql = m_conn.Engine() == DbEngine::Postgres
            ? u"SELECT "_s + columns + u" FROM generate_series(1, CAST(? AS integer)) AS s(i) CROSS JOIN LATERAL "
                  "(SELECT * FROM dCurrent WHERE idfac = s.i ORDER BY \"time\" DESC LIMIT 1) AS c ORDER BY c.idfac"_s
            : u"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) SELECT "_s + columns
                  + u" FROM s JOIN dCurrent AS c ON c.idfac = s.i AND c.\"time\" = "
                    "(SELECT max(\"time\") FROM dCurrent WHERE idfac = s.i) ORDER BY c.idfac"_s;
        auto query = std::make_unique<QSqlQuery>(m_conn.Db());
        query->setForwardOnly(true);
        if (!m_conn.Prepare(*query, sql)) {
            error = m_conn.LastError();
            return false;
        }
        m_query = std::move(query);
    }
    // Read before the rows: a commit by another connection while they are
    // read makes the next rebuild read them again.
    const qint64 version = m_conn.Engine() == DbEngine::Sqlite ? DataVersion(m_conn) : -1;
    QSqlQuery& query = *m_query;
    query.bindValue(0, last);
    if (!m_conn.Run(query)) {
        error = m_conn.LastError();
        return false;
    }
    std::vector<Known> known(size_t(std::max(last, 0)));
    // Rows of one station stored in the same second: the last one read wins.
    while (query.next()) {
        const int FacIndex = query.value(0).toInt();
        if (FacIndex < 1 || FacIndex > last)
            continue;
        Known& k = known[size_t(FacIndex - 1)];
        k.present = true;
        k.row.time = query.isNull(1) ? QString() : DbTimeText(query.value(1));
        for (int c = 0; c < 16; ++c)
            k.row.columns[c] = query.isNull(c + 2) ? QString() : query.value(c + 2).toString();
    }
    // Rows cut off on the way are no snapshot: the last good file stays.
    if (!m_conn.ReadToEnd(query)) {
        error = m_conn.LastError();
        return false;
    }
    query.finish();
    m_known = std::move(known);
    m_knownRead = true;
    m_dataVersion = version;
    return true;
}

const NewestRow* Writer::Row(int FacIndex, const std::array<int, 16>& codes)
{
    if (FacIndex < 1 || FacIndex > int(m_known.size()))
        return nullptr;
    Known& known = m_known[size_t(FacIndex - 1)];
    if (!known.present)
        return nullptr;
    for (int c = 0; known.pendingTexts && c < 16; ++c) {
        const quint32 bit = 1u << c;
        if (!(known.pendingTexts & bit) || codes[c] <= 100 || codes[c] == 500)
            continue;
        // The text the table gives back for the stored double; the file
        // keeps no negative zero.
        const double v = known.values[c];
        known.row.columns[c] = QVariant(v == 0.0 ? 0.0 : v).toString();
        known.pendingTexts &= ~bit;
    }
    return &known.row;
}

FaultLog::FaultLog(CLogFile& log, int language)
    : m_log(log), m_language(language)
{
    m_clock.start();
}

void FaultLog::Written(const QString& path)
{
    if (path != m_path)
        return;
    const FaultSummary::Line line = m_fault.Clear();
    if (line.tell == FaultSummary::Tell::End)
        Log(MonitorIds::kStrXmlWrittenAgain, {path, QString::number(line.total)});
    m_path.clear();
}

void FaultLog::Failed(const QString& path, const QString& why)
{
    // Another file is a fault of its own.
    if (path != m_path) {
        m_fault.Clear();
        m_path = path;
    }
    const FaultSummary::Line line = m_fault.Add(1, m_clock.elapsed());
    if (line.tell == FaultSummary::Tell::Start)
        Log(MonitorIds::kStrXmlUnwritable, {path, why});
    else if (line.tell == FaultSummary::Tell::Summary)
        Log(MonitorIds::kStrXmlStillUnwritable, {path, QString::number(line.count), QString::number(line.total), why});
}

void FaultLog::Log(unsigned id, const QStringList& args)
{
    // In one go: a path or a reason may hold a "%1" of its own.
    const QString format = LoadResString(id, m_language);
    const QString text = args.size() == 4 ? format.arg(args[0], args[1], args[2], args[3]) : format.arg(args[0], args[1]);
    m_log.WriteLog(text);
    // The log may be on the disk that is full.
    qCWarning(lcIntake).noquote() << text;
}

} // namespace RealtimeXml
