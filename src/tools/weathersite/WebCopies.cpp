#include "tools/weathersite/WebCopies.h"

#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/storage/DbConnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<unsigned> g_nextName{1};

constexpr int kFirstUserCode = 501;

QString ValueColumns()
{
    QString out;
    for (int i = 1; i <= 16; ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

QString TimeText(const QDateTime& t)
{
    return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

WebCopies::WebCopies(QString programFolder, int language)
    : m_folder(std::move(programFolder))
    , m_language(language)
{
}

WebCopies::~WebCopies()
{
    m_data = QSqlDatabase();
    m_elements = QSqlDatabase();
    for (const QString& name : m_names)
        QSqlDatabase::removeDatabase(name);
}

bool WebCopies::Fail(const QString& text)
{
    m_error = text;
    return false;
}

bool WebCopies::OpenFile(QSqlDatabase& db, const QString& role, const QString& relative)
{
    if (db.isOpen())
        db.close();
    const QString path = m_folder + u'/' + relative;
    if (!QFileInfo(path).isFile())
        return Fail(relative);
    if (!db.isValid()) {
        const QString name = u"site/"_s + role + u'/' + QString::number(g_nextName.fetch_add(1));
        m_names.append(name);
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    }
    db.setDatabaseName(path);
    // Read-only at the file level: a page can never write, whatever it runs.
    db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"_s);
    if (!db.open())
        return Fail(relative + u": "_s + DbConnection::ErrorText(db.lastError()));
    QSqlQuery probe(db);
    if (!probe.exec(u"SELECT count(*) FROM sqlite_master"_s))
        return Fail(relative + u": "_s + DbConnection::ErrorText(probe.lastError()));
    return true;
}

bool WebCopies::Open()
{
    m_error.clear();
    LoadBaseElements();
    return OpenFile(m_data, u"data"_s, u"Web/data/dat.db"_s)
        && OpenFile(m_elements, u"elements"_s, u"Web/data/ele.db"_s);
}

void WebCopies::LoadBaseElements()
{
    COperateEqu none;
    ElementCatalogue catalogue(none);
    const QString corvane = u"corvane"_s;
    catalogue.LoadFiles(m_folder + u'/' + LoadModuleString(corvane, 461, m_language),
                        m_folder + u'/' + LoadModuleString(corvane, 462, m_language));
    m_base.clear();
    for (const CEleProInfo& e : catalogue.BaseElements())
        m_base.insert(e.code, Element{e.name, e.unit, e.dots});
}

bool WebCopies::Stations(QList<SiteStation>& out)
{
    out.clear();
    // The stations' own elements: (station, code) -> name and parent.
    QHash<QPair<int, int>, QPair<QString, int>> user;
    QSqlQuery e(m_elements);
    e.setForwardOnly(true);
    if (!e.exec(u"SELECT fac, \"index\", parent, name FROM elepro"_s))
        return Fail(DbConnection::ErrorText(e.lastError()));
    while (e.next())
        user.insert({e.value(0).toInt(), e.value(1).toInt()}, {e.value(3).toString(), e.value(2).toInt()});

    QSqlQuery q(m_data);
    q.setForwardOnly(true);
    if (!q.prepare(u"SELECT FacIndex, FacName, Wele, ResCmd FROM equ ORDER BY FacIndex LIMIT ?"_s))
        return Fail(DbConnection::ErrorText(q.lastError()));
    q.addBindValue(kMaxStations);
    if (!q.exec())
        return Fail(DbConnection::ErrorText(q.lastError()));
    while (q.next()) {
        SiteStation s;
        s.FacIndex = q.value(0).toInt();
        s.name = q.value(1).toString();
        s.group = q.value(2).toString();
        CStationRecord record;
        record.ResCmd = q.value(3).toString();
        int codes[16];
        record.GetChannelElements(codes);
        for (int i = 0; i < 16; ++i) {
            SiteChannel c;
            c.column = i + 1;
            if (codes[i] >= kFirstUserCode) {
                const auto own = user.constFind({s.FacIndex, codes[i]});
                if (own == user.constEnd() || !m_base.contains(own->second))
                    continue;
                const Element& parent = m_base[own->second];
                c.name = own->first;
                c.unit = parent.unit;
                c.dots = parent.dots;
            } else {
                const auto base = m_base.constFind(codes[i]);
                if (base == m_base.constEnd())
                    continue;   // 100: the channel carries nothing
                c.name = base->name;
                c.unit = base->unit;
                c.dots = base->dots;
            }
            s.channels.append(c);
        }
        out.append(s);
    }
    return true;
}

bool WebCopies::ReadRows(const QString& sql, const QList<QVariant>& values, int limit, QList<SiteRow>& out)
{
    out.clear();
    QSqlQuery q(m_data);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return Fail(DbConnection::ErrorText(q.lastError()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return Fail(DbConnection::ErrorText(q.lastError()));
    while (q.next() && out.size() < limit) {
        SiteRow row;
        row.time = DbTimeText(q.value(0));
        for (int i = 0; i < 16; ++i)
            row.values[size_t(i)] = q.isNull(i + 1) ? 32767.0 : q.value(i + 1).toDouble();
        out.append(row);
    }
    return true;
}

bool WebCopies::Newest(int FacIndex, SiteRow& out)
{
    QList<SiteRow> rows;
    if (!ReadRows(u"SELECT \"time\""_s + ValueColumns()
                      + u" FROM dCurrent WHERE idfac = ? ORDER BY \"time\" DESC LIMIT 1"_s,
                  {FacIndex}, 1, rows)
        || rows.isEmpty())
        return false;
    out = rows.first();
    return true;
}

bool WebCopies::Rows(Table table, int FacIndex, const QDateTime& from, const QDateTime& to, int limit,
                     QList<SiteRow>& out)
{
    const QString name = table == Table::Current ? u"dCurrent"_s : u"dHistory"_s;
    return ReadRows(u"SELECT \"time\""_s + ValueColumns() + u" FROM "_s + name
                        + u" WHERE idfac = ? AND \"time\" >= ? AND \"time\" <= ? ORDER BY \"time\" LIMIT ?"_s,
                    {FacIndex, TimeText(from), TimeText(to), limit}, limit, out);
}
