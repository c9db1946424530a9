/*
 * Builds a temporary program folder with two SQLite web databases, equ, dCurrent and dHistory rows
 * in dat.db and one elepro row in ele.db, and supplies loopback HTTP helpers and a threaded server
 * for the site tests. The fixture is valid only if the temporary folder exists and every insert
 * succeeded. HttpExchange sends raw bytes, reads until the server closes or stays silent for 5 s,
 * and ParseHttpReply splits head and body. ServerThread::Start blocks until run() has tried to
 * listen, so the port it returns (0 on failure) is already serving.
 */
#include "WebCopyFixture.h"

#include "core/common/NumberText.h"
#include "core/storage/DbConnection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

const QString WebCopyFixture::kHistoryStart = u"2024-03-01 00:00:00"_s;
const QString WebCopyFixture::kHostileName = u"<script>alert('x')</script> & \"Hill\""_s;

namespace {

QString ResCmd(const QString& codes)
{
    // For example, "101/102/…" becomes "ReH=0,EAA=101/102/…-".
    return u"ReH=0,EAA="_s + codes + u"-"_s;
}

// Every stored row carries its own row id.
QVariantList Row(int fac, const QString& time, std::initializer_list<double> first)
{
    // idm is a process-wide counter, so ids stay unique across every fixture built in one test
    // run.
    static qint64 idm = 0;
    QVariantList row{++idm, fac, time};
    for (double v : first)
        row.append(v);
    // Pads to 19 values (idm, idfac, time, 16 channels) with 32767, the value station 3's row also
    // uses for its missing reading.
    while (row.size() < 19)
        row.append(32767.0);
    return row;
}

QString InsertData(const QString& table)
{
    // Builds one INSERT naming idm, idfac, the quoted time column and e1 to e16, with 19
    // placeholders matching Row's 19 values.
    QString columns = u"idm, idfac, \"time\""_s;
    QString marks = u"?, ?, ?"_s;
    for (int i = 1; i <= 16; ++i) {
        columns += u", e"_s + FormatInt(i);
        marks += u", ?"_s;
    }
    return u"INSERT INTO "_s + table + u" ("_s + columns + u") VALUES ("_s + marks + u')';
}

} // namespace

WebCopyFixture::WebCopyFixture(int moreStations, int bigDays)
{
    // Build runs only when the temporary folder was created.
    m_valid = m_dir.isValid() && Build(moreStations, bigDays);
}

bool WebCopyFixture::Build(int moreStations, int bigDays)
{
    DbConnection data;
    if (!data.Open(DbConnectionSettings::SqliteFile(dataPath()), u"fixture", DbKind::WebData))
        return false;
    const QString equ = u"INSERT INTO equ (FacIndex, FacName, Wele, ResCmd) VALUES (?, ?, ?, ?)"_s;
    // 101 air temperature (0.1 °C, 1 decimal), 102 humidity, 100 nothing, 501 the station's own.
    if (!data.Exec(equ, {1, u"North field"_s, u"Group A"_s,
                         ResCmd(u"101/102/100/100/100/100/100/100/100/100/100/100/100/100/100/100"_s)})
        || !data.Exec(equ, {2, kHostileName, u"<i>g</i>"_s,
                            ResCmd(u"501/100/100/100/100/100/100/100/100/100/100/100/100/100/100/100"_s)})
        || !data.Exec(equ, {3, u"South"_s, QString(),
                            ResCmd(u"101/102/100/100/100/100/100/100/100/100/100/100/100/100/100/100"_s)}))
        return false;
    // Station 1 gets two current rows five minutes apart; station 3's first channel holds 32767.
    if (!data.Exec(InsertData(u"dCurrent"_s), Row(1, u"2024-03-02 10:00:00"_s, {11.1, 40.0}))
        || !data.Exec(InsertData(u"dCurrent"_s), Row(1, u"2024-03-02 10:05:00"_s, {23.4, 56.5}))
        || !data.Exec(InsertData(u"dCurrent"_s), Row(3, u"2024-03-02 09:00:00"_s, {32767.0, 71.26})))
        return false;
    QList<QPair<QString, QVariantList>> history;
    const QDateTime start = QDateTime::fromString(kHistoryStart, u"yyyy-MM-dd HH:mm:ss"_s);
    // Rows one minute apart: the last, i = 2099, is 34 h 59 min after the start, at 2024-03-02
    // 10:59:00, and the first channel climbs by 0.1 from 0.0 to 209.9.
    for (int i = 0; i < kHistoryRows; ++i)
        history.append({InsertData(u"dHistory"_s),
                        Row(1, start.addSecs(60 * i).toString(u"yyyy-MM-dd HH:mm:ss"_s), {double(i) / 10.0, 50.0})});
    if (!data.ExecInTransaction(history))
        return false;

    const QString allChannels = u"101/102/103/104/105/106/107/108/109/110/111/112/113/114/115/116"_s;
    QList<QPair<QString, QVariantList>> more;
    for (int i = 0; i < moreStations; ++i) {
        const int fac = 4 + i;
        const QString name = u"Station "_s + FormatInt(fac);
        const QString group = u"Group "_s + FormatInt(fac % 7);
        more.append({equ, QVariantList{fac, name, group, ResCmd(allChannels)}});
        QVariantList row = Row(fac, u"2024-03-02 10:00:00"_s, {});
        for (int c = 0; c < 16; ++c)
            row[3 + c] = double((fac * 37 + c * 11) % 900) / 10.0;
        more.append({InsertData(u"dCurrent"_s), row});
    }
    if (bigDays > 0) {
        more.append({equ, QVariantList{kBigStation, u"Big"_s, QString(), ResCmd(allChannels)}});
        // One row a minute for bigDays days: 31 days give 44640 rows.
        for (int i = 0; i < bigDays * 1440; ++i) {
            QVariantList row = Row(kBigStation, start.addSecs(60 * i).toString(u"yyyy-MM-dd HH:mm:ss"_s), {});
            for (int c = 0; c < 16; ++c)
                row[3 + c] = double((i * 7 + c * 13) % 9000) / 10.0 + 100.0;
            more.append({InsertData(u"dHistory"_s), row});
        }
    }
    // With both options at zero there is nothing to insert, so no empty batch is run.
    if (!more.isEmpty() && !data.ExecInTransaction(more))
        return false;
    // Closed before the element database is opened under the same connection name.
    data.Close();

    DbConnection elements;
    if (!elements.Open(DbConnectionSettings::SqliteFile(elementPath()), u"fixture", DbKind::WebElement))
        return false;
    return elements.Exec(u"INSERT INTO elepro (fac, \"index\", parent, name, info, ord, tmp) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                         {2, 501, 101, u"<b>Own</b>"_s, u"0"_s, 0, 0});
}

QByteArray WebCopyFixture::Digest() const
{
    // Hashes dat.db then ele.db into one SHA-256 and returns it as hex; an unreadable file gives
    // an empty array.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& path : {dataPath(), elementPath()}) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

HttpReply ParseHttpReply(const QByteArray& all)
{
    HttpReply r;
    const qsizetype end = all.indexOf("\r\n\r\n");
    // With no blank line the reply stays empty: status 0, complete false.
    if (end < 0)
        return r;
    r.head = all.left(end);
    const QByteArray rest = all.mid(end + 4);
    // The status is the second word of the first line, so "HTTP/1.1 503 Service Unavailable" gives
    // 503.
    const QList<QByteArray> first = r.head.left(r.head.indexOf('\r')).split(' ');
    if (first.size() >= 2)
        r.status = first[1].toInt();
    const QByteArray lower = r.head.toLower();
    // Headers are searched in lower case after a CRLF, so the status line never matches and any
    // capitalisation does.
    if (lower.contains("\r\ntransfer-encoding: chunked")) {
        qsizetype at = 0;
        for (;;) {
            const qsizetype line = rest.indexOf("\r\n", at);
            if (line < 0)
                return r;
            bool ok = false;
            // A chunk is a hex size line, the data and a CRLF: "1a\r\n" is followed by 26 bytes; a
            // chunk cut short returns the body so far with complete false.
            const qsizetype size = rest.mid(at, line - at).toLongLong(&ok, 16);
            if (!ok || size < 0 || line + 2 + size + 2 > rest.size())
                return r;
            // The zero-size chunk ends the body and is the only way a chunked reply becomes
            // complete.
            if (size == 0) {
                r.complete = true;
                return r;
            }
            r.body += rest.mid(line + 2, size);
            at = line + 2 + size + 2;
        }
    }
    r.body = rest;
    const qsizetype mark = lower.indexOf("\r\ncontent-length: ");
    if (mark < 0) {
        r.complete = true;
        return r;
    }
    const qsizetype valueEnd = lower.indexOf("\r\n", mark + 2);
    // mark + 18 skips the 18 characters of "\r\ncontent-length: "; the value ends at the next CRLF
    // or at the end of the head.
    const qint64 length = lower.mid(mark + 18, valueEnd < 0 ? -1 : valueEnd - mark - 18).trimmed().toLongLong();
    // Complete only when the body has exactly the announced length.
    r.complete = r.body.size() == length;
    return r;
}

HttpReply HttpExchange(quint16 port, const QByteArray& request, const QString& from)
{
    QTcpSocket socket;
    // Binding to the chosen loopback address first makes the server see the connection as coming
    // from it.
    if (!from.isEmpty() && !socket.bind(QHostAddress(from)))
        return {};
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(request);
    QByteArray all;
    // Reads until the server closes or is silent for 5 s; the last readAll takes bytes that
    // arrived along with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        all += socket.readAll();
    all += socket.readAll();
    return ParseHttpReply(all);
}

HttpReply HttpGet(quint16 port, const QByteArray& target, const QString& from)
{
    return HttpExchange(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n", from);
}

int RawLoopbackSocket(const char* from, quint16 port, int receiveBuffer, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    // Set before connecting, when the receive window is negotiated.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // For a non-blocking socket EINPROGRESS means the connect is under way and counts as success;
    // any other failure closes the descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0
            && (blocking || errno != EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ServerThread::ServerThread(QString home, int language, SiteServer::Limits limits)
    : m_home(std::move(home))
    , m_language(language)
    , m_limits(limits)
{
}

ServerThread::~ServerThread()
{
    // quit stops the thread's event loop and wait joins it, so the server in run() is destroyed
    // before the members it uses.
    quit();
    wait();
}

quint16 ServerThread::Start()
{
    start();
    // Blocks until run() releases the semaphore, after m_port is set.
    m_ready.acquire();
    return m_port;
}

void ServerThread::run()
{
    SiteServer server(ProgramFolder(m_home), m_language);
    server.SetLimits(m_limits);
    // Port 0 lets the system pick a free port; a failed Listen reports 0.
    m_port = server.Listen(QHostAddress::LocalHost, 0) ? server.Port() : 0;
    m_ready.release();
    // The event loop serves connections until the destructor calls quit.
    exec();
}
