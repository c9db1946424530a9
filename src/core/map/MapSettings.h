#pragma once

#include <QRectF>
#include <QString>

// config.ini [Map]: where the map starts and what it draws under the markers.
//   Center=<latitude>,<longitude>   the default position (35,105)
//   Background=<picture file>       drawn over its bounds instead of the outline
//   BackgroundBounds=<north>,<west>,<south>,<east>
//   TileUrl=http(s)://…/{z}/{x}/{y}.png   tiles drawn when reachable (empty: none)
//   TileCache=<folder>              where fetched tiles are kept (Gmap/tiles)
// Relative paths are below the program folder.
struct MapSettings {
    double centerLatitude = 35.0;
    double centerLongitude = 105.0;
    QString background;     // absolute path, empty for none
    QRectF bounds;          // x = west, y = south, width and height in degrees; null without a picture
    QString tileUrl;
    QString tileCache;      // absolute path

    // Reads the section of the file; programFolder resolves relative paths.
    // A background without valid bounds is not used.
    static MapSettings Read(const QString& configIni, const QString& programFolder);
};
