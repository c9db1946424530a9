#include "core/monitor/RealtimeXml.h"

#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"
#include "core/storage/DbConnection.h"

#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>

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
        out.attributes.append({name, (text.isEmpty() || text == u"32767"_s ? missedText : text) + unit});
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

bool Write(DbConnection& conn, const QList<StationInfo>& stations, const ElementFinder& find,
           const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QSqlQuery query(conn.Db());
    query.setForwardOnly(true);
    if (!conn.Prepare(query, u"SELECT \"time\", e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, "
                             "e14, e15, e16 FROM dCurrent WHERE idfac = ? ORDER BY \"time\" DESC LIMIT 1"_s))
        return fail(conn.LastError());
    const QString missed = LoadResString(MonitorIds::kStrMissed);
    QList<Station> out;
    out.reserve(stations.size());
    for (const StationInfo& info : stations) {
        query.bindValue(0, info.FacIndex);
        if (!conn.Run(query))
            return fail(conn.LastError());
        if (!query.next())
            continue;
        NewestRow row;
        row.time = query.isNull(0) ? QString() : DbTimeText(query.value(0));
        for (int c = 0; c < 16; ++c) {
            if (!query.isNull(c + 1))
                row.columns[c] = query.value(c + 1).toString();
        }
        query.finish();
        Station station;
        if (MakeStation(info, row, find, missed, station))
            out.append(station);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    file.write(Build(LoadResString(MonitorIds::kStrWeatherStation), LoadResString(MonitorIds::kStrTime), out));
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace RealtimeXml
