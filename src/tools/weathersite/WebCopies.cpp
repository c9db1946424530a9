/*
 * Opens the site's two read-only SQLite copies and the element catalogue, prepares the row
 * statements once and reuses them. Open compares the size and modification stamps of the four
 * files with those of the last open, and rebuilds every connection and statement when any of them
 * changed. Stations joins the station table with base and station-owned element names. Newest,
 * Rows and RowsAfter all read through ReadRows. Failures leave their text for Error() through
 * Fail.
 */
#include "tools/weathersite/WebCopies.h"

#include "core/common/CommonHelpers.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StorageIds.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Shared by every WebCopies in the process, since QSqlDatabase connection names are process-wide:
// each connection gets its own number, e.g. site/data/1, site/elements/2.
std::atomic<unsigned> g_nextName{1};

// Channel codes at or above this are looked up among the station's own elements in elepro, others
// in the base catalogue.
constexpr int kFirstUserCode = 501;

// Gives ", e1, e2, … , e16", appended after idm so the sixteen value columns land at result
// columns 2 to 17.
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

WebCopies::WebCopies(const ProgramFolder& folder, int language, bool names)
    : m_folder(folder)
    , m_language(language)
    , m_loadNames(names)
{
}

// Close resets the statements first, and both handles are emptied before removeDatabase, which Qt
// warns about while a connection is still referenced.
WebCopies::~WebCopies()
{
    Close();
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

void WebCopies::Close()
{
    m_open = false;
    m_newest.reset();
    for (auto& q : m_span)
        q.reset();
    for (auto& q : m_after)
        q.reset();
    if (m_data.isOpen())
        m_data.close();
    if (m_elements.isOpen())
        m_elements.close();
}

// The connection is added once per handle and reused when Open runs again after a file was
// replaced; only its file and options are set anew.
bool WebCopies::OpenFile(QSqlDatabase& db, const QString& role, const QString& relative)
{
    const QString path = m_folder.Path(relative);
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
    // SQLite opens a file lazily, so a file that is no database passes open(); this first read
    // makes it fail here.
    QSqlQuery probe(db);
    if (!probe.exec(u"SELECT count(*) FROM sqlite_master"_s))
        return Fail(relative + u": "_s + DbConnection::ErrorText(probe.lastError()));
    return true;
}

bool WebCopies::Prepare(QSqlQuery& query, const QString& sql)
{
    query.setForwardOnly(true);
    return query.prepare(sql) || Fail(DbConnection::ErrorText(query.lastError()));
}

QString WebCopies::CatalogueFile(int which) const
{
    // which 0 is the device-type file and anything else the element file; both names come from
    // language string resources.
    const unsigned file = which == 0 ? StorageIds::kStrDeviceTypeFile : StorageIds::kStrElementFile;
    return m_folder.Path(LoadModuleString(u"corvane"_s, file, m_language));
}

QString WebCopies::FileStamps() const
{
    QString out;
    // Each file adds "size:msecs;", e.g. "4096:1234;", so replacing any copy or catalogue changes
    // the whole text.
    const QString paths[] = {m_folder.Path(u"Web/data/dat.db"), m_folder.Path(u"Web/data/ele.db"), CatalogueFile(0),
                             CatalogueFile(1)};
    for (const QString& path : paths) {
        const QFileInfo info(path);
        out += QString::number(info.size()) + u':'
            + QString::number(info.lastModified().toMSecsSinceEpoch()) + u';';
    }
    return out;
}

bool WebCopies::Open()
{
    const QString stamps = FileStamps();
    if (m_open && stamps == m_stamps)
        return true;
    // Any change reopens everything, so no statement stays bound to a replaced file.
    Close();
    m_error.clear();
    if (m_loadNames)
        LoadBaseElements();
    if (!OpenFile(m_data, u"data"_s, u"Web/data/dat.db"_s)
        || !OpenFile(m_elements, u"elements"_s, u"Web/data/ele.db"_s))
        return false;
    const QString columns = u"SELECT \"time\", idm"_s + ValueColumns();
    m_newest = std::make_unique<QSqlQuery>(m_data);
    if (!Prepare(*m_newest, columns + u" FROM dCurrent WHERE idfac = ? ORDER BY \"time\" DESC LIMIT 1"_s))
        return false;
    for (size_t i = 0; i < 2; ++i) {
        const QString name = i == size_t(Table::Current) ? u"dCurrent"_s : u"dHistory"_s;
        m_span[i] = std::make_unique<QSqlQuery>(m_data);
        m_after[i] = std::make_unique<QSqlQuery>(m_data);
        // The after query pages by keyset: with (time, idm) > (?, ?) a piece starts just past the
        // last row read, even when several rows share one time.
        if (!Prepare(*m_span[i], columns + u" FROM "_s + name
                         + u" WHERE idfac = ? AND \"time\" >= ? AND \"time\" <= ? ORDER BY \"time\" LIMIT ?"_s)
            || !Prepare(*m_after[i], columns + u" FROM "_s + name
                            + u" WHERE idfac = ? AND (\"time\", idm) > (?, ?) AND \"time\" <= ?"
                              " ORDER BY \"time\", idm LIMIT ?"_s))
            return false;
    }
    // Recorded only after every statement is prepared, so a failed open leaves m_open false and
    // the next call tries again.
    m_stamps = stamps;
    m_open = true;
    return true;
}

bool WebCopies::ReadVersion(Version& out)
{
    if (!m_open)
        return Fail(m_error);
    out.files = m_stamps;
    for (auto [db, target] : {std::pair{&m_data, &out.dataCommits}, std::pair{&m_elements, &out.elementCommits}}) {
        QSqlQuery q(*db);
        if (!q.exec(u"PRAGMA data_version"_s) || !q.next())
            return Fail(DbConnection::ErrorText(q.lastError()));
        *target = q.value(0).toLongLong();
    }
    return true;
}

void WebCopies::LoadBaseElements()
{
    COperateEqu none{m_folder};
    ElementCatalogue catalogue(none);
    catalogue.LoadFiles(CatalogueFile(0), CatalogueFile(1));
    m_base.clear();
    for (const CEleProInfo& e : catalogue.BaseElements())
        m_base.insert(e.code, Element{e.name, e.unit, e.dots});
}

bool WebCopies::Stations(QList<SiteStation>& out)
{
    out.clear();
    if (!m_open)
        return Fail(m_error);
    // The stations' own elements: (station, code) -> name and parent.
    QHash<QPair<int, int>, QPair<QString, int>> user;
    // The whole elepro table is read into user first, so each channel needs only a hash lookup.
    QSqlQuery e(m_elements);
    e.setForwardOnly(true);
    if (!e.exec(u"SELECT fac, \"index\", parent, name FROM elepro"_s))
        return Fail(DbConnection::ErrorText(e.lastError()));
    while (e.next())
        user.insert({e.value(0).toInt(), e.value(1).toInt()}, {e.value(3).toString(), e.value(2).toInt()});
    e.finish();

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
            // An own element takes its name from elepro and its unit and dots from its parent base
            // element, e.g. (7, 502) with parent 12 uses base 12. Without an own row or a known
            // parent the channel is left out.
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
    q.finish();
    return true;
}

// Binds values in order to the placeholders, reads at most limit rows and resets the statement;
// columns are time, idm, then e1 to e16, with NULL becoming kMissingValue.
bool WebCopies::ReadRows(QSqlQuery& q, const QList<QVariant>& values, int limit, QList<SiteRow>& out)
{
    out.clear();
    if (!m_open)
        return Fail(m_error);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        return Fail(DbConnection::ErrorText(q.lastError()));
    while (out.size() < limit && q.next()) {
        SiteRow row;
        const QVariant time = q.value(0);
        // storedTime keeps the raw column text so RowsAfter can bind it back unchanged.
        row.storedTime = time.toString();
        row.time = DbTimeText(time);
        row.idm = q.value(1).toLongLong();
        for (int i = 0; i < 16; ++i)
            row.values[size_t(i)] = q.isNull(i + 2) ? kMissingValue : q.value(i + 2).toDouble();
        out.append(row);
    }
    // Reset at once: a statement left stepping would hold its snapshot, and the
    // next query on this connection would not see the host's newer rows.
    q.finish();
    return true;
}

bool WebCopies::Newest(int FacIndex, SiteRow& out)
{
    QList<SiteRow> rows;
    if (!m_newest || !ReadRows(*m_newest, {FacIndex}, 1, rows) || rows.isEmpty())
        return false;
    out = rows.first();
    return true;
}

bool WebCopies::Rows(Table table, int FacIndex, const QDateTime& from, const QDateTime& to, int limit,
                     QList<SiteRow>& out)
{
    const auto& q = m_span[size_t(table)];
    // limit is bound into LIMIT and also caps ReadRows; a statement that was never prepared fails
    // with the error of the last Open.
    return q ? ReadRows(*q, {FacIndex, TimeText(from), TimeText(to), limit}, limit, out) : Fail(m_error);
}

bool WebCopies::RowsAfter(Table table, int FacIndex, const QString& afterTime, qint64 afterIdm,
                          const QString& toTime, int limit, QList<SiteRow>& out)
{
    const auto& q = m_after[size_t(table)];
    return q ? ReadRows(*q, {FacIndex, afterTime, afterIdm, toTime, limit}, limit, out) : Fail(m_error);
}
