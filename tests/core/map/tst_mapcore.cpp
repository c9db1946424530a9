/*
 * Exercises the map core through plain calls and compared results: MapPosition checks typed
 * coordinates and formats them for storing and editing, MarkerTexts builds a marker's rows from
 * channel codes and values, MapProjection maps degrees to world pixels, picks visible tiles, forms
 * tile addresses and parses coastline text, and MapSettings reads the [Map] section of an ini
 * file. Each slot builds its input inline, so the slots share no state and may run in any order.
 * Only the settings slot touches disk, inside a temporary directory.
 */
#include "TestRegistry.h"

#include "core/map/MapIds.h"
#include "core/map/MapPosition.h"
#include "core/map/MapProjection.h"
#include "core/map/MapSettings.h"
#include "core/map/MarkerContent.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Registers the Check enum so it can serve as a QTest data column for addColumn and QFETCH.
Q_DECLARE_METATYPE(MapPosition::Check)

// The typed position, the marker's entries, the projection with its tiles and
// the coastline file, and the [Map] settings.
class TestMapCore : public QObject
{
    Q_OBJECT

private slots:
    void positionChecks_data();
    void positionChecks();
    void positionTexts();
    void markerEntries();
    void projectionRoundTrip();
    void visibleTilesWrapAtTheDateLine();
    void tileAddresses();
    void outlineBlocks();
    void settings();
};

void TestMapCore::positionChecks_data()
{
    using C = MapPosition::Check;
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<C>("check");
    QTest::addColumn<int>("message");
    QTest::newRow("minus and point") << u"-30.5"_s << u"120"_s << C::Ok << 0;
    QTest::newRow("blanks around") << u" 30.5 "_s << u"\t120.25 "_s << C::Ok << 0;
    QTest::newRow("bounds included") << u"-90"_s << u"180.0"_s << C::Ok << 0;
    // Both fields are null, yet only the latitude is reported: the latitude is checked before the
    // longitude.
    QTest::newRow("no latitude first") << QString() << QString() << C::NoLatitude << kStrMapNoLatitude;
    QTest::newRow("no longitude") << u"30"_s << QString() << C::NoLongitude << kStrMapNoLongitude;
    // Text of blanks alone is not treated as missing, unlike the null strings above; after
    // trimming it fails as a bad format.
    QTest::newRow("only blanks") << u"  "_s << u"120"_s << C::BadFormat << kStrMapBadFormat;
    QTest::newRow("bare trailing point") << u"30."_s << u"120"_s << C::BadFormat << kStrMapBadFormat;
    QTest::newRow("leading point") << u"30"_s << u".5"_s << C::BadFormat << kStrMapBadFormat;
    QTest::newRow("plus sign") << u"+30"_s << u"120"_s << C::BadFormat << kStrMapBadFormat;
    QTest::newRow("letter") << u"30a"_s << u"120"_s << C::BadFormat << kStrMapBadFormat;
    QTest::newRow("exponent") << u"3e1"_s << u"120"_s << C::BadFormat << kStrMapBadFormat;
    QTest::newRow("decimal comma") << u"30,5"_s << u"120"_s << C::BadFormat << kStrMapBadFormat;
    // The 91 would be out of range, but the bad longitude is reported instead, so the format of
    // both fields is checked before either range.
    QTest::newRow("format before range") << u"91"_s << u"1x"_s << C::BadFormat << kStrMapBadFormat;
    // The bounds themselves pass (row "bounds included"), so these values sit just past 180 and
    // -90.
    QTest::newRow("longitude beyond") << u"30"_s << u"180.1"_s << C::OutOfRange << kStrMapOutOfRange;
    QTest::newRow("latitude beyond") << u"-90.0001"_s << u"0"_s << C::OutOfRange << kStrMapOutOfRange;
}

void TestMapCore::positionChecks()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(MapPosition::Check, check);
    QFETCH(int, message);
    const MapPosition::Parsed parsed = MapPosition::Validate(latitude, longitude);
    QCOMPARE(parsed.check, check);
    QCOMPARE(MapPosition::MessageId(parsed.check), message);
    if (check == MapPosition::Check::Ok) {
        QCOMPARE(parsed.latitude, latitude.trimmed().toDouble());
        QCOMPARE(parsed.longitude, longitude.trimmed().toDouble());
    }
}

void TestMapCore::positionTexts()
{
    // StoredText always writes six decimals joined by a bare comma, so 120 becomes 120.000000.
    QCOMPARE(MapPosition::StoredText(-30.5, 120), u"-30.500000,120.000000"_s);
    QCOMPARE(MapPosition::StoredText(39.9042, 116.4074), u"39.904200,116.407400"_s);
    // EditText drops trailing zeros and a bare point: 120 stays "120" and 39.904200 becomes
    // "39.9042".
    QCOMPARE(MapPosition::EditText(120), u"120"_s);
    QCOMPARE(MapPosition::EditText(39.904200), u"39.9042"_s);
    QCOMPARE(MapPosition::EditText(-0.5), u"-0.5"_s);
}

void TestMapCore::markerEntries()
{
    // Known: two catalogue elements and one user element; 100 (none), 600
    // (an unknown user element) and 50 are left out.
    const int codes[16] = {101, 100, 102, 501, 600, 50, 101, 101, 101, 101, 101, 101, 101, 101, 101, 103};
    // Returning false for a code drops that channel from the marker, so 100, 600 and 50 produce no
    // row.
    const MarkerTexts::ElementFinder find = [](int code, QString& name, QString& unit) {
        switch (code) {
        case 101: name = u"Air temperature"_s; unit = u"℃"_s; return true;
        case 102: name = u"Humidity"_s; unit = u"%RH"_s; return true;
        case 501: name = u"Tank level"_s; unit = u"mm"_s; return true;
        case 103: name = u"Pressure"_s; unit = u"hPa"_s; return true;
        default: return false;
        }
    };
    double values[16];
    std::fill(std::begin(values), std::end(values), 1.0);
    values[0] = 21.5;
    values[2] = 32767.0005;      // the missing value, within the tolerance
    values[3] = 1234567.0;

    // With a count of 4 only codes 101, 100, 102 and 501 are read; 100 is unknown, which leaves
    // three rows.
    const MarkerContent four = MarkerTexts::Build(codes, values, 4, find, u"Missed"_s);
    QCOMPARE(four.Count(), 3);
    QCOMPARE(four.codes, (QStringList{u"101"_s, u"102"_s, u"501"_s}));
    QCOMPARE(four.names, (QStringList{u"Air temperature"_s, u"Humidity"_s, u"Tank level"_s}));
    // 32767.0005 shows the given missing text, and 1234567 is written with six significant digits
    // as 1.23457e+06.
    QCOMPARE(four.values, (QStringList{u"21.5"_s, u"Missed"_s, u"1.23457e+06"_s}));
    QCOMPARE(four.units, (QStringList{u"℃"_s, u"%RH"_s, u"mm"_s}));

    // Every channel, at most sixteen; placed by hand each value is a blank.
    const MarkerContent all = MarkerTexts::Build(codes, nullptr, 40, find, u"Missed"_s);
    QCOMPARE(all.Count(), 13);
    QCOMPARE(all.codes.last(), u"103"_s);
    QCOMPARE(all.values, QStringList(13, u" "_s));

    const int none[16] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    QCOMPARE(MarkerTexts::Build(none, values, 16, find, u"Missed"_s).Count(), 0);
    // NowText is the current time as year-month-day hours:minutes:seconds.
    QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s).match(MarkerTexts::NowText()).hasMatch());
}

void TestMapCore::projectionRoundTrip()
{
    using namespace MapProjection;
    // At zoom 0 the world is 256 pixels across, so latitude 0, longitude 0 is its centre.
    QCOMPARE(ToWorld(0, 0, 0), QPointF(128, 128));
    QCOMPARE(ToWorld(0, -180, 2).x(), 0.0);
    // kMaxLatitude is the top edge, y 0; at zoom 1 the world is 512 pixels, so the south pole
    // clamps to y 512.
    QVERIFY(qAbs(ToWorld(kMaxLatitude, 0, 1).y()) < 1e-6);
    // Beyond the cut-off the pole rows are clamped, not mirrored.
    QVERIFY(qAbs(ToWorld(90, 0, 1).y()) < 1e-6);
    QVERIFY(qAbs(ToWorld(-90, 0, 1).y() - 512) < 1e-6);
    for (const QPointF& p : {QPointF(39.9042, 116.4074), QPointF(-33.9, 151.2), QPointF(64.1, -21.9)}) {
        double lat = 0;
        double lon = 0;
        FromWorld(ToWorld(p.x(), p.y(), 7), 7, lat, lon);
        QVERIFY(qAbs(lat - p.x()) < 1e-9);
        QVERIFY(qAbs(lon - p.y()) < 1e-9);
    }
    // x wraps: one world east is the same longitude.
    double lat = 0;
    double lon = 0;
    // Adding one WorldSize in x wraps back to the same longitude, 20.
    FromWorld(ToWorld(10, 20, 3) + QPointF(WorldSize(3), 0), 3, lat, lon);
    QVERIFY(qAbs(lon - 20) < 1e-9);
}

void TestMapCore::visibleTilesWrapAtTheDateLine()
{
    using namespace MapProjection;
    // A 256 by 256 view centred on the zoom 0 world covers exactly its single tile.
    const QList<PlacedTile> one = VisibleTiles(QPointF(128, 128), QSize(256, 256), 0);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].tile, (Tile{0, 0, 0}));

    // Centred on the date line at zoom 1, 300 × 200 pixels: columns -1 and 0,
    // rows 0 and 1; column -1 is tile column 1 drawn west of the world.
    const QList<PlacedTile> tiles = VisibleTiles(ToWorld(0, -180, 1), QSize(300, 200), 1);
    // The centre is world point (0, 256), so x runs from -150 to 150 and y from 156 to 356; tiles
    // come row by row, and origin is the tile's world position.
    QCOMPARE(tiles.size(), 4);
    QCOMPARE(tiles[0].tile, (Tile{1, 1, 0}));
    QCOMPARE(tiles[0].origin, QPointF(-256, 0));
    QCOMPARE(tiles[1].tile, (Tile{1, 0, 0}));
    QCOMPARE(tiles[3].tile, (Tile{1, 0, 1}));
    // Rows beyond the poles are left out.
    QCOMPARE(VisibleTiles(QPointF(100, 0), QSize(100, 1000), 0).size(), 1);
    QVERIFY(VisibleTiles(QPointF(0, 0), QSize(), 3).isEmpty());
}

void TestMapCore::tileAddresses()
{
    using namespace MapProjection;
    const Tile t{5, 26, 12};
    // Tile fields are zoom, column, row; each placeholder is replaced wherever it stands in the
    // template.
    QCOMPARE(TileUrl(u"https://tiles.example.org/{z}/{x}/{y}.png"_s, t), u"https://tiles.example.org/5/26/12.png"_s);
    QCOMPARE(TileUrl(u"http://127.0.0.1:8080/t?x={x}&y={y}&z={z}"_s, t), u"http://127.0.0.1:8080/t?x=26&y=12&z=5"_s);
    // Refused cases: a template missing {y}, a file scheme, no scheme at all, and an empty
    // template; each gives an empty address.
    for (const QString& refused : {u"https://tiles.example.org/{z}/{x}.png"_s, u"file:///tmp/{z}/{x}/{y}.png"_s,
                                   u"{z}/{x}/{y}"_s, QString()})
        QVERIFY2(TileUrl(refused, t).isEmpty(), qPrintable(refused));
    QCOMPARE(TileCachePath(u"/var/cache/map"_s, t), u"/var/cache/map/5/26/12.png"_s);
}

void TestMapCore::outlineBlocks()
{
    // A blank line ends a block and '#' lines are skipped, also inside a block. A block of two
    // points is dropped; "five 5", "200 5" and "6 6 6" are skipped as bad lines.
    const QByteArray text = "# Island\n"
                            "10 20\n11 20.5\n  11.5   21  \n"
                            "\n"
                            "# two points only: dropped\n"
                            "1 1\n2 2\n"
                            "\n"
                            "# bad lines skipped\n"
                            "5 5\nfive 5\n200 5\n6 6 6\n# a comment inside\n6 5\n7 6\n";
    const QList<QList<QPointF>> polygons = MapProjection::ParseOutline(text);
    QCOMPARE(polygons.size(), 2);
    QCOMPARE(polygons[0], (QList<QPointF>{{10, 20}, {11, 20.5}, {11.5, 21}}));
    QCOMPARE(polygons[1], (QList<QPointF>{{5, 5}, {6, 5}, {7, 6}}));
}

void TestMapCore::settings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(u"config.ini"_s);
    const auto write = [&](const QByteArray& text) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };

    // With no ini file the defaults apply, and the tile cache lies under the given base folder.
    const MapSettings defaults = MapSettings::Read(ini, dir.path());
    QCOMPARE(defaults.centerLatitude, 35.0);
    QCOMPARE(defaults.centerLongitude, 105.0);
    QVERIFY(defaults.background.isEmpty());
    QVERIFY(defaults.tileUrl.isEmpty());
    QCOMPARE(defaults.tileCache, dir.filePath(u"Gmap/tiles"_s));

    // Center accepts a blank after the comma and CRLF line ends; the relative Background is
    // resolved against the base folder.
    write("[Map]\r\nCenter=30.5, 114.25\r\nBackground=pics/base.png\r\nBackgroundBounds=55,70,15,140\r\n"
          "TileUrl=https://t.example.org/{z}/{x}/{y}.png\r\nTileCache=/srv/tiles\r\n");
    const MapSettings s = MapSettings::Read(ini, dir.path());
    QCOMPARE(s.centerLatitude, 30.5);
    QCOMPARE(s.centerLongitude, 114.25);
    QCOMPARE(s.background, dir.filePath(u"pics/base.png"_s));
    // BackgroundBounds is north, west, south, east, giving x 70, y 15, width 140 minus 70, and
    // height 55 minus 15.
    QCOMPARE(s.bounds, QRectF(70, 15, 70, 40));
    QCOMPARE(s.tileUrl, u"https://t.example.org/{z}/{x}/{y}.png"_s);
    QCOMPARE(s.tileCache, u"/srv/tiles"_s);

    // A centre out of range and bounds with north below south are not used.
    write("[Map]\nCenter=95,10\nBackground=base.png\nBackgroundBounds=15,70,55,140\n");
    const MapSettings bad = MapSettings::Read(ini, dir.path());
    QCOMPARE(bad.centerLatitude, 35.0);
    QVERIFY(bad.background.isEmpty());
    QVERIFY(bad.bounds.isNull());
}

CORVANE_TEST(TestMapCore)
#include "tst_mapcore.moc"
