/*
 * Turns HTTP requests for the weather site into responses built from a WebCopies store: a redirect
 * from the root, a live overview of every station, a history page with a query form, and a CSV
 * download. Handle routes by method and by decoded path. Each page calls Refresh first, which
 * rereads the station list only when the store's version changes. The overview is cached in m_info
 * until that version changes. A CSV response carries only the header row and a CsvCursor; the rows
 * are then pulled in pieces through CsvPiece, which moves the cursor forward by stored time and
 * idm.
 */
#include "tools/weathersite/SitePages.h"

#include "core/common/CommonHelpers.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "tools/weathersite/SiteIds.h"

#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kModule = u"weathersite"_s;
// Shown on the overview and also sent as its Refresh header.
constexpr int kRefreshSeconds = 60;

const char kStyle[] =
    "body{font-family:'Noto Sans CJK SC','Microsoft YaHei',sans-serif;margin:0;background:#eef2f6;color:#1d2733}"
    "header{background:#1f4e79;color:#fff;padding:14px 24px}header h1{margin:0;font-size:22px}"
    "header p{margin:4px 0 0;font-size:13px;opacity:.85}header a{color:#fff}"
    "main{padding:16px 24px}"
    "section{background:#fff;border:1px solid #c9d3de;border-radius:6px;margin:0 0 16px;padding:12px 16px}"
    "h2{margin:0 0 4px;font-size:17px;color:#1f4e79}.group{color:#6b7785;font-size:13px;font-weight:normal}"
    ".time{margin:0 0 10px;font-size:13px;color:#4a5866}"
    ".grid{display:flex;flex-wrap:wrap;gap:8px}"
    ".cell{border:1px solid #dbe2ea;border-radius:4px;padding:6px 10px;min-width:120px;background:#f8fafc}"
    ".name{font-size:12px;color:#4a5866}.value{font-size:20px;font-weight:bold}.unit{font-size:12px;color:#6b7785;margin-left:4px}"
    "table{border-collapse:collapse;font-size:13px;background:#fff}th,td{border:1px solid #c9d3de;padding:3px 8px;text-align:right}"
    "th{background:#e3eaf2}td:first-child,th:first-child{text-align:left;white-space:nowrap}"
    "form{margin:0 0 12px}label{margin-right:12px}.note{color:#9a3b12}";

// Escapes text for attribute values; quotes are escaped too, so the value can sit inside double
// quotes.
QString Attr(QStringView text)
{
    return HtmlEscape(text);
}

// "yyyy-MM-dd", with " HH:mm" or " HH:mm:ss" (or "T" for the blank, as a
// browser's form sends it), completed to the stored form and read free of any
// time zone as the stored times are (WallClockFromText).
QDateTime ParseTime(const QString& text)
{
    QString t = text.trimmed();
    // A 10-character date gets midnight added, and a 16-character value gets ":00". The 'T' check
    // runs only on 19 characters, so "yyyy-MM-ddTHH:mm" becomes "yyyy-MM-dd HH:mm:00". Other
    // lengths reach WallClockFromText unchanged.
    if (t.size() == 10)
        t += u" 00:00:00"_s;
    else if (t.size() == 16)
        t += u":00"_s;
    if (t.size() == 19 && t[10] == u'T')
        t[10] = u' ';
    return WallClockFromText(t);
}

QString TimeText(const QDateTime& t)
{
    return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString Caption(const SiteChannel& c)
{
    // A channel with a unit is captioned as "name (unit)"; an empty unit leaves just the name.
    return c.unit.isEmpty() ? c.name : c.name + u" ("_s + c.unit + u')';
}

// Matched whole against the site's own few names: nothing of the path ever
// reaches the file system.
QString TargetPath(const QByteArray& target)
{
    // Cuts at the first '?' and then percent-decodes, so "/weather/info%2Easp" matches
    // "/weather/info.asp".
    const qsizetype mark = target.indexOf('?');
    return QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
}

} // namespace

// A single pass that looks at each input character once, so an escape already in the input has its
// '&' escaped again rather than being kept.
QString HtmlEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += u"&amp;"_s; break;
        case u'<': out += u"&lt;"_s; break;
        case u'>': out += u"&gt;"_s; break;
        case u'"': out += u"&quot;"_s; break;
        case u'\'': out += u"&#39;"_s; break;
        default: out += ch;
        }
    }
    return out;
}

// A cell starting with =, +, - or @ gets a leading apostrophe so spreadsheets read it as text. A
// lone "-" or a '-' followed by a digit is left as a number. Example: "-5" stays, "=A1" becomes
// "'=A1", "-x" becomes "'-x". A cell with a comma, quote or line break is then quoted with inner
// quotes doubled, so a"b becomes "a""b".
QString CsvField(QStringView text)
{
    QString t = text.toString();
    if (!t.isEmpty() && (t[0] == u'=' || t[0] == u'+' || t[0] == u'-' || t[0] == u'@')
        && !(t[0] == u'-' && (t.size() == 1 || t[1].isDigit())))
        t.prepend(u'\'');
    if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
        return u'"' + t.replace(u"\""_s, u"\"\""_s) + u'"';
    return t;
}

QString SiteValueText(double value, int dots)
{
    // Missing values, as HasValue judges them, show as "-". Decimals are clamped to 0..6, so 9
    // gives 6 places and -1 gives 0.
    if (!HasValue(value))
        return u"-"_s;
    return FormatFixed(value, std::clamp(dots, 0, 6));
}

HistoryQuery HistoryQuery::Parse(const QUrlQuery& query, const QDateTime& now)
{
    HistoryQuery q;
    bool ok = false;
    // fac is kept only if it is an integer from 1 to kMaxStations; otherwise FacIndex keeps its
    // default. Only the exact text "cur" picks the current table.
    const int fac = query.queryItemValue(u"fac"_s, QUrl::FullyDecoded).trimmed().toInt(&ok);
    if (ok && fac >= 1 && fac <= WebCopies::kMaxStations)
        q.FacIndex = fac;
    if (query.queryItemValue(u"kind"_s, QUrl::FullyDecoded) == u"cur"_s)
        q.table = WebCopies::Table::Current;

    // now's date and time are relabelled as UTC without conversion, matching the zone-free stored
    // times.
    const QDateTime wallNow(now.date(), now.time(), Qt::UTC);
    QDateTime from = ParseTime(query.queryItemValue(u"from"_s, QUrl::FullyDecoded));
    QDateTime to = ParseTime(query.queryItemValue(u"to"_s, QUrl::FullyDecoded));
    // Each missing end is filled from the other. Neither given: the day up to now. Only from: one
    // day after it. Only to: the day before it. Reversed ends are then swapped.
    if (!from.isValid() && !to.isValid())
        to = wallNow;
    if (!to.isValid())
        to = from.addDays(1);
    if (!from.isValid())
        from = to.addDays(-1);
    if (from > to)
        std::swap(from, to);
    // daysTo counts calendar-day changes, so a span a few hours over N days can count as only N.
    // The addDays test still catches it, and from is moved to N days before to.
    if (from.daysTo(to) > kMaxSpanDays || from.addDays(kMaxSpanDays) < to) {
        from = to.addDays(-kMaxSpanDays);
        q.spanCut = true;
    }
    q.from = from;
    q.to = to;
    return q;
}

SitePages::SitePages(WebCopies& copies, int language, std::function<QDateTime()> now)
    : m_copies(copies)
    , m_language(language)
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

QString SitePages::Text(unsigned id) const
{
    return LoadModuleString(kModule, id, m_language);
}

SiteResponse SitePages::Handle(const QByteArray& method, const QByteArray& target)
{
    // Only GET and HEAD are served; any other method gets 405 with an Allow header, and a target
    // without a leading '/' gets 400.
    if (method != "GET" && method != "HEAD") {
        SiteResponse r = ErrorPage(405, Text(SiteIds::kStrPageNotFound));
        r.headers.emplaceBack("Allow", "GET, HEAD");
        return r;
    }
    if (!target.startsWith('/'))
        return ErrorPage(400, Text(SiteIds::kStrPageNotFound));
    const qsizetype mark = target.indexOf('?');
    // A form sends its blanks as "+", which QUrlQuery leaves as it is.
    QByteArray rawQuery = mark < 0 ? QByteArray() : target.mid(mark + 1);
    // Runs before decoding, so a plus the user typed, which the form sends as %2B, stays a plus.
    rawQuery.replace('+', "%20");
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    const QString path = TargetPath(target);
    // Paths are compared exactly after decoding, so a different case or extra slashes end in 404.
    // The root and /weather redirect with 302 to the overview.
    if (path == u"/"_s || path == u"/weather"_s || path == u"/weather/"_s) {
        SiteResponse r;
        r.status = 302;
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplaceBack("Location", "/weather/info.asp");
        r.body = "/weather/info.asp\n";
        return r;
    }
    if (path == u"/weather/info.asp"_s)
        return InfoPage();
    if (path == u"/weather/history.asp"_s)
        return HistoryPage(query, false);
    if (path == u"/weather/history.csv"_s)
        return HistoryPage(query, true);
    return ErrorPage(404, Text(SiteIds::kStrPageNotFound));
}

bool SitePages::IsDownload(const QByteArray& target)
{
    return TargetPath(target) == u"/weather/history.csv"_s;
}

bool SitePages::IsInfo(const QByteArray& target)
{
    return TargetPath(target) == u"/weather/info.asp"_s;
}

SiteResponse SitePages::DownloadsBusy(int language)
{
    // Static, so a throwaway store and page set are built only to reach Text and ErrorPage.
    WebCopies none(ProgramFolder(QString()), language);   // reads nothing: the page is text only
    SitePages pages(none, language);
    SiteResponse r = pages.ErrorPage(503, pages.Text(SiteIds::kStrTooManyDownloads));
    r.headers.emplaceBack("Retry-After", "10");
    return r;
}

bool SitePages::Refresh()
{
    WebCopies::Version version;
    // If the store cannot be opened or its version read, the cache is cleared and false is
    // returned.
    if (!m_copies.Open() || !m_copies.ReadVersion(version)) {
        m_version.reset();
        m_info.reset();
        return false;
    }
    if (m_version && *m_version == version)
        return true;
    // Cache and version are dropped before the stations are read, so a failed read leaves no
    // version and the next call reads again.
    m_info.reset();
    m_version.reset();
    if (!m_copies.Stations(m_stations))
        return false;
    m_version = version;
    return true;
}

SiteResponse SitePages::Html(int status, const QString& title, const QString& body)
{
    SiteResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    // Language 0 is marked zh-CN, any other en. title is escaped here, but body is inserted as
    // given, so callers escape their own text.
    const QString lang = m_language == 0 ? u"zh-CN"_s : u"en"_s;
    r.body = (u"<!DOCTYPE html>\n<html lang=\""_s + lang + u"\"><head><meta charset=\"utf-8\">"_s
              + u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"_s
              + u"<title>"_s + HtmlEscape(title) + u"</title><style>"_s + QString::fromLatin1(kStyle)
              + u"</style></head><body>"_s + body + u"</body></html>\n"_s)
                 .toUtf8();
    return r;
}

SiteResponse SitePages::ErrorPage(int status, const QString& text)
{
    return Html(status, Text(SiteIds::kStrWeatherData),
                u"<header><h1>"_s + HtmlEscape(Text(SiteIds::kStrWeatherData)) + u"</h1></header><main><section><p>"_s
                    + HtmlEscape(text) + u"</p><p><a href=\"/weather/info.asp\">"_s
                    + HtmlEscape(Text(SiteIds::kStrBack)) + u"</a></p></section></main>"_s);
}

SiteResponse SitePages::InfoPage()
{
    // Even a cached answer goes through Refresh first, so a changed store is noticed on every
    // request.
    if (!Refresh())
        return ErrorPage(503, Text(SiteIds::kStrDataUnavailable));
    if (m_info)
        return *m_info;
    const QList<SiteStation>& stations = m_stations;
    QString body = u"<header><h1>"_s + HtmlEscape(Text(SiteIds::kStrWeatherData)) + u"</h1><p>"_s
        + HtmlEscape(Text(SiteIds::kStrRefreshEvery).arg(kRefreshSeconds)) + u" · <a href=\"history.asp\">"_s
        + HtmlEscape(Text(SiteIds::kStrHistoryQuery)) + u"</a></p></header><main>"_s;
    if (stations.isEmpty())
        body += u"<section><p>"_s + HtmlEscape(Text(SiteIds::kStrNoStations)) + u"</p></section>"_s;
    for (const SiteStation& s : stations) {
        body += u"<section><h2>"_s + QString::number(s.FacIndex) + u" · "_s + HtmlEscape(s.name);
        if (!s.group.isEmpty())
            body += u" <span class=\"group\">"_s + HtmlEscape(s.group) + u"</span>"_s;
        body += u"</h2>"_s;
        SiteRow row;
        // A station with no newest row shows the no-data text and "-" in every cell.
        const bool has = m_copies.Newest(s.FacIndex, row);
        body += u"<p class=\"time\">"_s + HtmlEscape(Text(SiteIds::kStrUpdateTime)) + u": "_s
            + (has ? HtmlEscape(row.time) : HtmlEscape(Text(SiteIds::kStrNoData))) + u" · <a href=\"history.asp?fac="_s
            + QString::number(s.FacIndex) + u"\">"_s + HtmlEscape(Text(SiteIds::kStrHistoryQuery)) + u"</a></p><div class=\"grid\">"_s;
        for (const SiteChannel& c : s.channels) {
            // c.column counts from 1 into row.values.
            const QString value = has ? SiteValueText(row.values[size_t(c.column - 1)], c.dots) : u"-"_s;
            body += u"<div class=\"cell\"><div class=\"name\">"_s + HtmlEscape(c.name)
                + u"</div><span class=\"value\">"_s + HtmlEscape(value) + u"</span><span class=\"unit\">"_s
                + HtmlEscape(c.unit) + u"</span></div>"_s;
        }
        body += u"</div></section>"_s;
    }
    body += u"</main>"_s;
    SiteResponse r = Html(200, Text(SiteIds::kStrWeatherData), body);
    r.headers.emplaceBack("Refresh", QByteArray::number(kRefreshSeconds));
    // The Refresh header is cached along with the page.
    m_info = r;
    return r;
}

QString SitePages::StationOptions(const QList<SiteStation>& stations, int chosen) const
{
    QString out;
    for (const SiteStation& s : stations) {
        // The station whose index equals chosen is marked selected. 0 or an unknown index selects
        // none, so the browser shows the first.
        out += u"<option value=\""_s + QString::number(s.FacIndex) + u'"'
            + (s.FacIndex == chosen ? u" selected"_s : QString()) + u'>' + QString::number(s.FacIndex)
            + u" · "_s + HtmlEscape(s.name) + u"</option>"_s;
    }
    return out;
}

SiteResponse SitePages::HistoryPage(const QUrlQuery& query, bool csv)
{
    if (!Refresh())
        return ErrorPage(503, Text(SiteIds::kStrDataUnavailable));
    const QList<SiteStation>& stations = m_stations;
    const HistoryQuery q = HistoryQuery::Parse(query, m_now());
    const SiteStation* station = nullptr;
    // With duplicate FacIndex values the last match wins; no match leaves station null.
    for (const SiteStation& s : stations) {
        if (s.FacIndex == q.FacIndex)
            station = &s;
    }

    if (csv)
        return station ? CsvDownload(*station, q) : ErrorPage(404, Text(SiteIds::kStrNoSuchStation));

    const int limit = HistoryQuery::kMaxPageRows;
    QList<SiteRow> rows;
    // One row more than the limit is asked for, so a result longer than the limit can be told
    // apart from one that is exactly the limit. Without a station nothing is read.
    if (station && !m_copies.Rows(q.table, station->FacIndex, q.from, q.to, limit + 1, rows))
        return ErrorPage(503, Text(SiteIds::kStrDataUnavailable));

    QString body = u"<header><h1>"_s + HtmlEscape(Text(SiteIds::kStrHistoryQuery)) + u"</h1><p><a href=\"info.asp\">"_s
        + HtmlEscape(Text(SiteIds::kStrWeatherData)) + u"</a></p></header><main><section>"_s + HistoryForm(q);
    if (q.spanCut)
        body += u"<p class=\"note\">"_s + HtmlEscape(Text(SiteIds::kStrSpanCut).arg(HistoryQuery::kMaxSpanDays)) + u"</p>"_s;
    if (!station) {
        if (q.FacIndex != 0)
            body += u"<p class=\"note\">"_s + HtmlEscape(Text(SiteIds::kStrNoSuchStation)) + u"</p>"_s;
        body += u"</section></main>"_s;
        // No fac at all gives an empty form with 200; a fac that names no station gives 404 with a
        // note.
        return Html(q.FacIndex != 0 ? 404 : 200, Text(SiteIds::kStrHistoryQuery), body);
    }
    body += HistoryHeading(*station, q);
    // Example: with limit L, getting L+1 rows back means more exist, so only L are shown, with the
    // cut note.
    if (rows.size() > limit) {
        rows.resize(limit);
        body += u"<p class=\"note\">"_s + HtmlEscape(Text(SiteIds::kStrRowsCut).arg(limit)) + u"</p>"_s;
    }
    if (rows.isEmpty())
        body += u"<p>"_s + HtmlEscape(Text(SiteIds::kStrNoData)) + u"</p>"_s;
    else
        body += HistoryTable(*station, rows);
    body += u"</section></main>"_s;
    return Html(200, Text(SiteIds::kStrHistoryQuery), body);
}

SiteResponse SitePages::CsvDownload(const SiteStation& station, const HistoryQuery& q)
{
    // U+FEFF encodes as the UTF-8 byte-order mark, which lets spreadsheets detect UTF-8. The
    // header uses Caption, so units appear in the column names.
    QString text = QChar(0xFEFF) + CsvField(Text(SiteIds::kStrTime));
    for (const SiteChannel& c : station.channels)
        text += u',' + CsvField(Caption(c));
    text += u"\r\n"_s;
    SiteResponse r;
    r.contentType = "text/csv; charset=utf-8";
    r.headers.emplaceBack("Content-Disposition",
                          "attachment; filename=\"station-" + QByteArray::number(station.FacIndex) + ".csv\"");
    r.body = text.toUtf8();
    CsvCursor cursor;
    cursor.FacIndex = station.FacIndex;
    cursor.table = q.table;
    cursor.channels = station.channels;
    // The cursor starts at q.from's text and is bounded by q.to and kMaxCsvRows.
    cursor.afterTime = TimeText(q.from);
    cursor.toTime = TimeText(q.to);
    cursor.rowsLeft = HistoryQuery::kMaxCsvRows;
    r.csv = std::move(cursor);
    return r;
}

QString SitePages::HistoryForm(const HistoryQuery& q) const
{
    const bool current = q.table == WebCopies::Table::Current;
    // Echoes q back: station and kind are preselected and the times shown in the stored format, so
    // submitting again repeats the same query.
    return u"<form method=\"get\" action=\"history.asp\"><label>"_s + HtmlEscape(Text(SiteIds::kStrStation))
        + u" <select name=\"fac\">"_s + StationOptions(m_stations, q.FacIndex) + u"</select></label><label>"_s
        + HtmlEscape(Text(SiteIds::kStrDataKind)) + u" <select name=\"kind\"><option value=\"his\""_s
        + (current ? QString() : u" selected"_s) + u'>' + HtmlEscape(Text(SiteIds::kStrHistoryData))
        + u"</option><option value=\"cur\""_s + (current ? u" selected"_s : QString()) + u'>'
        + HtmlEscape(Text(SiteIds::kStrRealtimeData)) + u"</option></select></label><label>"_s + HtmlEscape(Text(SiteIds::kStrFrom))
        + u" <input name=\"from\" size=\"19\" value=\""_s + Attr(TimeText(q.from)) + u"\"></label><label>"_s
        + HtmlEscape(Text(SiteIds::kStrTo)) + u" <input name=\"to\" size=\"19\" value=\""_s + Attr(TimeText(q.to))
        + u"\"></label><button type=\"submit\">"_s + HtmlEscape(Text(SiteIds::kStrQuery)) + u"</button></form>"_s;
}

QString SitePages::HistoryHeading(const SiteStation& station, const HistoryQuery& q) const
{
    QUrlQuery again;
    again.addQueryItem(u"fac"_s, QString::number(station.FacIndex));
    again.addQueryItem(u"kind"_s, q.table == WebCopies::Table::Current ? u"cur"_s : u"his"_s);
    again.addQueryItem(u"from"_s, TimeText(q.from));
    again.addQueryItem(u"to"_s, TimeText(q.to));
    // The CSV link's query is fully encoded and then escaped for the attribute, so the '&' between
    // items becomes &amp; in the HTML.
    return u"<h2>"_s + QString::number(station.FacIndex) + u" · "_s + HtmlEscape(station.name)
        + u"</h2><p class=\"time\">"_s + HtmlEscape(TimeText(q.from)) + u" — "_s + HtmlEscape(TimeText(q.to))
        + u" · <a href=\"history.csv?"_s
        + Attr(again.toString(QUrl::FullyEncoded)) + u"\">"_s
        + HtmlEscape(Text(SiteIds::kStrDownloadCsv)) + u"</a></p>"_s;
}

QString SitePages::HistoryTable(const SiteStation& station, const QList<SiteRow>& rows) const
{
    // One column per channel, in the same order as CsvDownload's header.
    QString body = u"<table><tr><th>"_s + HtmlEscape(Text(SiteIds::kStrTime)) + u"</th>"_s;
    for (const SiteChannel& c : station.channels)
        body += u"<th>"_s + HtmlEscape(Caption(c)) + u"</th>"_s;
    body += u"</tr>"_s;
    for (const SiteRow& row : rows) {
        body += u"<tr><td>"_s + HtmlEscape(row.time) + u"</td>"_s;
        for (const SiteChannel& c : station.channels)
            body += u"<td>"_s + HtmlEscape(SiteValueText(row.values[size_t(c.column - 1)], c.dots))
                + u"</td>"_s;
        body += u"</tr>"_s;
    }
    body += u"</table>"_s;
    return body;
}

bool SitePages::CsvPiece(CsvCursor& cursor, QByteArray& out)
{
    // Returns false only when the store cannot be opened or read. A finished cursor gives true
    // with empty output.
    out.clear();
    if (cursor.done)
        return true;
    // Example: a rowsLeft of 3 asks for only 3 rows, even if the piece size is larger.
    const int want = std::min(HistoryQuery::kCsvPieceRows, cursor.rowsLeft);
    QList<SiteRow> rows;
    if (!m_copies.Open()
        || !m_copies.RowsAfter(cursor.table, cursor.FacIndex, cursor.afterTime, cursor.afterIdm, cursor.toTime,
                               want, rows))
        return false;
    QString text;
    // A rough reservation of 21 characters per time and line end plus 8 per value.
    text.reserve(rows.size() * (21 + 8 * cursor.channels.size()));
    for (const SiteRow& row : rows) {
        text += row.time;
        for (const SiteChannel& c : cursor.channels)
            text += u',' + SiteValueText(row.values[size_t(c.column - 1)], c.dots);
        text += u"\r\n"_s;
    }
    out = text.toUtf8();
    cursor.rowsLeft -= int(rows.size());
    // The last row's stored time and idm become the resume point that is passed to RowsAfter on
    // the next piece.
    if (!rows.isEmpty()) {
        cursor.afterTime = rows.last().storedTime;
        cursor.afterIdm = rows.last().idm;
    }
    // Done when fewer rows than asked came back or the row budget is spent. If the last piece is
    // exactly want rows long, one more call returns none and finishes.
    cursor.done = rows.size() < want || cursor.rowsLeft <= 0;
    return true;
}
