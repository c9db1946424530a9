/*
 * Converts between geographic positions and the pixel plane of a Web Mercator tile map, picks the
 * tiles a view needs with their addresses and cache files, and reads outline polygons from text.
 * The plane grows east and south from its top-left corner, its side being kTileSize times two to
 * the zoom; ToWorld, FromWorld and VisibleTiles share it.
 */
#include "core/map/MapProjection.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace MapProjection {

double WorldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

QPointF ToWorld(double latitude, double longitude, double zoom)
{
    const double size = WorldSize(zoom);
    // The latitude is clamped because the Mercator y grows without bound toward the poles; the
    // longitude is not wrapped. Latitude 0, longitude 0 lands at the plane's center.
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

void FromWorld(const QPointF& world, double zoom, double& latitude, double& longitude)
{
    const double size = WorldSize(zoom);
    // x is wrapped into one world width, so the longitude falls in [-180, 180); y is not clamped.
    double x = std::fmod(world.x(), size);
    if (x < 0)
        x += size;
    longitude = x / size * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y() / size);
    latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

QList<PlacedTile> VisibleTiles(const QPointF& centerWorld, const QSize& view, int zoom)
{
    QList<PlacedTile> tiles;
    // Above zoom 30 the shift 1 << zoom would overflow an int.
    if (zoom < 0 || zoom > 30 || view.isEmpty())
        return tiles;
    const int count = 1 << zoom;
    const double left = centerWorld.x() - view.width() / 2.0;
    const double top = centerWorld.y() - view.height() / 2.0;
    const int x0 = int(std::floor(left / kTileSize));
    const int x1 = int(std::floor((left + view.width() - 1) / kTileSize));
    const int y0 = std::max(0, int(std::floor(top / kTileSize)));
    // Rows stop at the map's top and bottom, while columns run past either side and wrap: at zoom
    // 1 column -1 fetches tile 1 but is placed at x -kTileSize.
    const int y1 = std::min(count - 1, int(std::floor((top + view.height() - 1) / kTileSize)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int wrapped = ((x % count) + count) % count;
            tiles.append({{zoom, wrapped, y}, QPointF(double(x) * kTileSize, double(y) * kTileSize)});
        }
    }
    return tiles;
}

QString TileUrl(const QString& pattern, const Tile& tile)
{
    if (!pattern.contains(u"{z}"_s) || !pattern.contains(u"{x}"_s) || !pattern.contains(u"{y}"_s))
        return QString();
    QString url = pattern;
    url.replace(u"{z}"_s, QString::number(tile.z))
        .replace(u"{x}"_s, QString::number(tile.x))
        .replace(u"{y}"_s, QString::number(tile.y));
    const QUrl parsed(url, QUrl::StrictMode);
    // Only a strictly valid http or https address with a host is used; anything else gives an
    // empty text.
    if (!parsed.isValid() || (parsed.scheme() != u"http"_s && parsed.scheme() != u"https"_s) || parsed.host().isEmpty())
        return QString();
    return url;
}

QString TileCachePath(const QString& cacheDir, const Tile& tile)
{
    return u"%1/%2/%3/%4.png"_s.arg(cacheDir).arg(tile.z).arg(tile.x).arg(tile.y);
}

QList<QList<QPointF>> ParseOutline(const QByteArray& text)
{
    QList<QList<QPointF>> polygons;
    QList<QPointF> current;
    const auto close = [&] {
        if (current.size() >= 3)
            polygons.append(current);
        current.clear();
    };
    for (QByteArray line : text.split('\n')) {
        const qsizetype hash = line.indexOf('#');
        // A comment-only line does not close the polygon; only a truly blank line does.
        const bool comment = hash >= 0;
        if (comment)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty()) {
            if (!comment)
                close();
            continue;
        }
        // Tabs and runs of spaces become one space, so a point is exactly two numbers, longitude
        // then latitude; other lines are skipped.
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool okLon = false;
        bool okLat = false;
        const double lon = parts.size() == 2 ? parts[0].toDouble(&okLon) : 0;
        const double lat = parts.size() == 2 ? parts[1].toDouble(&okLat) : 0;
        if (okLon && okLat && std::fabs(lon) <= 180.0 && std::fabs(lat) <= 90.0)
            current.append(QPointF(lon, lat));
    }
    // Closes the last polygon when no blank line follows it; any polygon under three points is
    // dropped.
    close();
    return polygons;
}

} // namespace MapProjection
