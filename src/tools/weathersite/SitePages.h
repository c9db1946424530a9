#pragma once

#include "tools/weathersite/WebCopies.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <limits>
#include <optional>

// Where a CSV download stands between two of its pieces. Only this travels
// between pieces: no statement stays open and no rows are kept.
struct CsvCursor
{
    int FacIndex = 0;
    WebCopies::Table table = WebCopies::Table::History;
    QList<SiteChannel> channels;
    QString afterTime;                                   // stored time and idm of the last row sent
    qint64 afterIdm = std::numeric_limits<qint64>::min();
    QString toTime;
    int rowsLeft = 0;
    bool done = false;
};

struct SiteResponse
{
    int status = 200;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;   // beyond the fixed ones
    QByteArray body;
    // Set for a download whose body goes on beyond body, piece by piece.
    std::optional<CsvCursor> csv;
};

// What the history page and its CSV read, after every parameter is checked:
// a station number, a table, and a span of at most kMaxSpanDays days.
struct HistoryQuery
{
    static constexpr int kMaxSpanDays = 31;
    static constexpr int kMaxPageRows = 2000;
    static constexpr int kMaxCsvRows = 50000;
    static constexpr int kCsvPieceRows = 1000;   // some 100 KiB of text with 16 channels

    int FacIndex = 0;          // 0: no station chosen
    WebCopies::Table table = WebCopies::Table::History;
    QDateTime from;
    QDateTime to;
    bool spanCut = false;      // the asked span was longer and was cut

    // Unknown, malformed or out-of-range values fall back to the defaults: the last
    // day before now, the history table, no station.
    static HistoryQuery Parse(const QUrlQuery& query, const QDateTime& now);
};

// "&", "<", ">", '"' and "'" as character references: every text that a station,
// an element or a browser supplied goes through here before it enters a page.
QString HtmlEscape(QStringView text);
// One CSV field: quoted, with inner quotes doubled, when it holds a separator,
// a quote or a line break; a leading "=", "+", "-" or "@" gets a "'" so that a
// spreadsheet does not take a station name for a formula.
QString CsvField(QStringView text);
// A stored value as the site shows it: "-" for the missing value 32767.
QString SiteValueText(double value, int dots);

// The site's pages: the newest values of every station (/weather/info.asp), the
// history of one station over a span (/weather/history.asp) and the same as CSV
// (/weather/history.csv). No other path is served: the folders below /weather,
// the web copies among them, answer 404 like anything else.
class SitePages
{
public:
    // The language of the page texts (0 Chinese, else English); now() is asked
    // for the default span.
    SitePages(WebCopies& copies, int language, std::function<QDateTime()> now = {});

    // method and target as they stand in the request line. A download comes with
    // its first line; the server asks for the rest with CsvPiece.
    SiteResponse Handle(const QByteArray& method, const QByteArray& target);
    // The next lines of a download, at most kCsvPieceRows; false when the copy
    // cannot be read.
    bool CsvPiece(CsvCursor& cursor, QByteArray& out);

    // Whether the target asks for a download (which the server runs apart from pages).
    static bool IsDownload(const QByteArray& target);
    // Whether it asks for the info page, which stays the same while the copies do.
    static bool IsInfo(const QByteArray& target);
    // The answer to a download asked for while all places for downloads are taken.
    static SiteResponse DownloadsBusy(int language);

private:
    // The copies opened and the station list current; false when they cannot be read.
    bool Refresh();
    SiteResponse InfoPage();
    SiteResponse HistoryPage(const QUrlQuery& query, bool csv);
    // The head of a station's CSV download; its rows follow piece by piece.
    SiteResponse CsvDownload(const SiteStation& station, const HistoryQuery& q);
    // The history page's parts: the form that asks again, the station's heading
    // with its download link, and the table of rows.
    QString HistoryForm(const HistoryQuery& q) const;
    QString HistoryHeading(const SiteStation& station, const HistoryQuery& q) const;
    QString HistoryTable(const SiteStation& station, const QList<SiteRow>& rows) const;
    SiteResponse ErrorPage(int status, const QString& text);
    SiteResponse Html(int status, const QString& title, const QString& body);
    QString Text(unsigned id) const;
    QString StationOptions(const QList<SiteStation>& stations, int chosen) const;

    WebCopies& m_copies;
    int m_language;
    std::function<QDateTime()> m_now;
    // What was read at m_version: the info page is built again only when the
    // copies have changed since.
    std::optional<WebCopies::Version> m_version;
    QList<SiteStation> m_stations;
    std::optional<SiteResponse> m_info;
};
