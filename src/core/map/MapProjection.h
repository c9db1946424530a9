#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

// The map's spherical Mercator projection and its square tiles: at zoom z the
// world is 256·2^z pixels wide and high, x growing east from longitude -180,
// y growing south from the northern cut-off latitude.
namespace MapProjection {

inline constexpr double kMaxLatitude = 85.0511287798;
inline constexpr int kTileSize = 256;

double WorldSize(double zoom);
// World pixel of a position (latitude clamped to the projection's cut-off).
QPointF ToWorld(double latitude, double longitude, double zoom);
// Position of a world pixel; x wraps around the world.
void FromWorld(const QPointF& world, double zoom, double& latitude, double& longitude);

struct Tile {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const Tile&) const = default;
};

// The tiles that cover a view of that size centred on a world pixel, with the
// world pixel of each tile's top-left corner (x not wrapped, so a view across
// the date line gets its tiles on both sides). Rows beyond the poles are left out.
struct PlacedTile {
    Tile tile;      // x wrapped into 0 … 2^z − 1
    QPointF origin; // unwrapped world pixel
};
QList<PlacedTile> VisibleTiles(const QPointF& centerWorld, const QSize& view, int zoom);

// The tile's address from a pattern with {z}, {x} and {y}; empty for a pattern
// that is not an http or https address with all three.
QString TileUrl(const QString& pattern, const Tile& tile);
// <cacheDir>/<z>/<x>/<y>.png
QString TileCachePath(const QString& cacheDir, const Tile& tile);

// A coastline file: one polygon per block of "longitude latitude" lines, blocks
// separated by blank lines; '#' starts a comment. Points are (longitude,
// latitude); malformed lines are skipped, blocks of fewer than three points dropped.
QList<QList<QPointF>> ParseOutline(const QByteArray& text);

} // namespace MapProjection
