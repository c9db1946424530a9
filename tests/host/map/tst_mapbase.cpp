#include "ShellFixture.h"
#include "TestRegistry.h"

#include "controls/map/MapComponent.h"
#include "controls/map/MapTiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray Png(const QColor& colour)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback tile server: a green PNG for /tiles/…, a page for /page/…, 404 else.
class TileServer : public QObject
{
public:
    TileServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Pattern(const QString& kind) const
    {
        return u"http://127.0.0.1:%1/%2/{z}/{x}/{y}.png"_s.arg(m_server.serverPort()).arg(kind);
    }
    QStringList paths;

private:
    void Answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        const QByteArray path = request.split(' ').value(1);
        paths << QString::fromLatin1(path);
        QByteArray status = "200 OK";
        QByteArray body;
        QByteArray type = "image/png";
        if (path.startsWith("/tiles/")) {
            body = Png(Qt::green);
        } else if (path.startsWith("/page/")) {
            body = "<html>no tile</html>";
            type = "text/html";
        } else {
            status = "404 Not Found";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

} // namespace

// What the map draws under its markers: tiles fetched once and then read from
// their cache folder, failures not asked again, and a picture over its bounds.
class TestMapBase : public QObject
{
    Q_OBJECT

private slots:
    void tilesAreFetchedOnceAndCached();
    void failedTilesAreNotAskedAgain();
    void mapDrawsCachedTilesAndPicture();
    void worldOutline();
    void componentRefusesUnfitCalls();
    void stationsAtOnePlaceDoNotOverprint();
};

void TestMapBase::tilesAreFetchedOnceAndCached()
{
    QTemporaryDir cache;
    TileServer server;
    MapTiles tiles;
    tiles.Configure(server.Pattern(u"tiles"_s), cache.path());
    QVERIFY(tiles.Enabled());
    QSignalSpy arrived(&tiles, &MapTiles::tileArrived);
    const MapProjection::Tile tile{3, 6, 2};
    QVERIFY(!tiles.Tile(tile));
    QVERIFY(!tiles.Tile(tile));   // asked for again while on its way: one request
    QVERIFY(arrived.wait(5000));
    const QImage* image = tiles.Tile(tile);
    QVERIFY(image);
    QCOMPARE(image->pixelColor(100, 100), QColor(Qt::green));
    QCOMPARE(server.paths, QStringList{u"/tiles/3/6/2.png"_s});
    QVERIFY(QFile::exists(cache.filePath(u"3/6/2.png"_s)));

    // Another run reads the folder, whatever the network says.
    MapTiles offline;
    offline.Configure(u"http://127.0.0.1:1/{z}/{x}/{y}.png"_s, cache.path());
    QVERIFY(offline.Tile(tile));
    QCOMPARE(offline.Pending(), 0);
    // No pattern, no tiles.
    MapTiles none;
    none.Configure(u"file:///{z}/{x}/{y}"_s, cache.path());
    QVERIFY(!none.Enabled());
    QVERIFY(!none.Tile(tile));
}

void TestMapBase::failedTilesAreNotAskedAgain()
{
    QTemporaryDir cache;
    TileServer server;
    for (const QString& kind : {u"missing"_s, u"page"_s}) {
        MapTiles tiles;
        tiles.Configure(server.Pattern(kind), cache.path());
        QVERIFY(!tiles.Tile({2, 1, 1}));
        QTRY_COMPARE(tiles.Pending(), 0);
        QVERIFY(!tiles.Tile({2, 1, 1}));
        QCOMPARE(tiles.Pending(), 0);
    }
    QCOMPARE(server.paths, (QStringList{u"/missing/2/1/1.png"_s, u"/page/2/1/1.png"_s}));
    // Nothing that was no picture reached the folder.
    QVERIFY(QDir(cache.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestMapBase::mapDrawsCachedTilesAndPicture()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"cache/0/0"_s));
    QFile tile(dir.filePath(u"cache/0/0/0.png"_s));
    QVERIFY(tile.open(QIODevice::WriteOnly));
    tile.write(Png(Qt::green));
    tile.close();
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QVERIFY(picture.save(dir.filePath(u"base.png"_s)));

    QWidget host;
    host.resize(256, 256);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    CMapComponent map;
    int attached = -1;
    QCOMPARE(map.AttachWindow(reinterpret_cast<quintptr>(&host), &attached), ComResult::S_OK);
    QCOMPARE(attached, 0);
    map.SetMinZoom(0);
    map.SetZoom(0);
    map.SetCenter(0, 0);
    QCOMPARE(map.SetBaseMap(QString(), QRectF(), u"http://127.0.0.1:1/{z}/{x}/{y}.png"_s, dir.filePath(u"cache"_s)),
             ComResult::S_OK);
    MapWidget* widget = map.Widget();
    QCOMPARE(widget->size(), host.size());
    // The tile covers the whole world at zoom 0; away from the buttons and the grid.
    QCOMPARE(widget->grab().toImage().pixelColor(200, 100), QColor(Qt::green));

    // A picture over 100–140° east, 10–50° north instead of the outline.
    QCOMPARE(map.SetBaseMap(dir.filePath(u"base.png"_s), QRectF(100, 10, 40, 40), QString(), QString()),
             ComResult::S_OK);
    map.SetZoom(3);
    map.SetCenter(30, 120);
    const QImage drawn = widget->grab().toImage();
    QCOMPARE(drawn.pixelColor(widget->ToView(31, 119).toPoint()), QColor(Qt::magenta));
    QVERIFY(drawn.pixelColor(widget->ToView(5, 119).toPoint()) != QColor(Qt::magenta));
    // A picture that cannot be read is said so and not drawn.
    QCOMPARE(map.SetBaseMap(dir.filePath(u"none.png"_s), QRectF(100, 10, 40, 40), QString(), QString()),
             ComResult::S_FALSE);

    // The host's size is followed.
    host.resize(300, 200);
    QTRY_COMPARE(widget->size(), QSize(300, 200));
}

void TestMapBase::worldOutline()
{
    // The outline that comes with the program, the whole world at the
    // smallest zoom; land and sea both show.
    QWidget host;
    host.resize(1040, 760);
    CMapComponent map;
    int attached = -1;
    map.AttachWindow(reinterpret_cast<quintptr>(&host), &attached);
    map.SetZoom(2);
    map.SetCenter(0, 0);
    const QImage world = map.Widget()->grab().toImage();
    const QColor sea = world.pixelColor(map.Widget()->ToView(10, -140).toPoint());          // Pacific
    const QColor land = world.pixelColor(map.Widget()->ToView(45, 85).toPoint());           // Central Asia
    const QColor africa = world.pixelColor(map.Widget()->ToView(5, 20).toPoint());
    const QColor brazil = world.pixelColor(map.Widget()->ToView(-10, -55).toPoint());
    QVERIFY(sea != land);
    QCOMPARE(africa, land);
    QCOMPARE(brazil, land);
    QCOMPARE(world.pixelColor(map.Widget()->ToView(43, 35).toPoint()), sea);   // the Black Sea
    QVERIFY(SaveScreenshot(world, u"map_world"_s));
}

void TestMapBase::componentRefusesUnfitCalls()
{
    CMapComponent map;
    const QStringList one{u"x"_s};
    const QStringList two{u"x"_s, u"y"_s};
    // Lists shorter than the count, a negative count, positions off the globe.
    QCOMPARE(map.AddMarker(1, u"A"_s, 10, 10, u"t"_s, two, two, one, two, 2), ComResult::E_INVALIDARG);
    QCOMPARE(map.AddMarker(1, u"A"_s, 10, 10, u"t"_s, two, two, two, two, -1), ComResult::E_INVALIDARG);
    QCOMPARE(map.AddMarker(1, u"A"_s, 91, 10, u"t"_s, two, two, two, two, 2), ComResult::E_INVALIDARG);
    QCOMPARE(map.AddMarker(1, u"A"_s, 10, qQNaN(), u"t"_s, two, two, two, two, 2), ComResult::E_INVALIDARG);
    QCOMPARE(map.SetCenter(10, 181), ComResult::E_INVALIDARG);
    int count = -1;
    map.GetMarkerCount(&count);
    QCOMPARE(count, 0);
    // Longer lists are cut to the count; one marker per id.
    QCOMPARE(map.AddMarker(1, u"A"_s, 10, 10, u"t"_s, two, two, two, two, 1), ComResult::S_OK);
    QCOMPARE(map.State().Find(1)->values, one);
    QCOMPARE(map.AddMarker(1, u"A"_s, 10, 10, u"t"_s, two, two, two, two, 2), ComResult::E_FAIL);
    short exists = 0;
    QCOMPARE(map.HasMarker(1, &exists), ComResult::S_OK);
    QCOMPARE(exists, short(-1));
    QCOMPARE(map.HasMarker(1, nullptr), ComResult::E_POINTER);
    QCOMPARE(map.SetMarkerMode(1, 1), ComResult::E_INVALIDARG);
    QCOMPARE(map.SetMarkerMode(1, kMarkerHover), ComResult::S_OK);
    QCOMPARE(map.SetMarkerMode(7, kMarkerHover), ComResult::S_FALSE);
    QCOMPARE(map.RemoveMarker(1), ComResult::S_OK);
    QCOMPARE(map.RemoveMarker(1), ComResult::S_FALSE);
    // Zoom stays within its limits, whatever order they come in.
    map.SetMaxZoom(5);
    map.SetZoom(9);
    QCOMPARE(map.State().zoom, 5);
    map.SetMinZoom(7);
    QCOMPARE(map.State().zoom, 7);
    QCOMPARE(map.AttachWindow(0, &count), ComResult::E_INVALIDARG);
    QCOMPARE(count, 1);
}

CORVANE_TEST(TestMapBase)
void TestMapBase::stationsAtOnePlaceDoNotOverprint()
{
    QWidget host;
    host.resize(1000, 700);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    CMapComponent map;
    int attached = -1;
    QCOMPARE(map.AttachWindow(reinterpret_cast<quintptr>(&host), &attached), ComResult::S_OK);
    map.SetZoom(6);
    map.SetCenter(30, 110);
    // Six data boxes and six names at one place (a site with several units).
    for (int id = 1; id <= 12; ++id) {
        QCOMPARE(map.AddMarker(id, u"Unit %1"_s.arg(id), 30, 110, u"2024-05-17 08:00:00"_s, {u"101"_s},
                               {u"Air temperature"_s}, {u"21.5"_s}, {u"℃"_s}, 1),
                 ComResult::S_OK);
        map.SetMarkerMode(id, id <= 6 ? kMarkerAlways : kMarkerHover);
    }
    const QList<QRectF> places = map.Widget()->TextPlaces();
    QCOMPARE(places.size(), 12);
    for (qsizetype a = 0; a < places.size(); ++a) {
        for (qsizetype b = a + 1; b < places.size(); ++b)
            QVERIFY2(!places[a].intersects(places[b]), qPrintable(u"%1 and %2"_s.arg(a).arg(b)));
    }
}

#include "tst_mapbase.moc"
