/*
 * Reads the [Map] section of config.ini into MapSettings. A centre or a background that fails its
 * checks keeps the struct's defaults. Relative paths are made absolute below the program folder.
 */
#include "core/map/MapSettings.h"

#include "core/common/IniFile.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// An empty setting gives an empty path. An absolute path is kept, a relative one is joined to the
// folder, and ".." parts are collapsed.
QString Resolve(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

// True only for exactly count comma-separated numbers; e.g. "35, 105" with count 2 gives 35 and
// 105, while "35" or "35,x" fails, possibly after writing part of out.
bool Numbers(const QString& text, int count, double* out)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

MapSettings MapSettings::Read(const QString& configIni, const QString& programFolder)
{
    const IniSnapshot ini = IniSnapshot::Load(configIni);
    MapSettings s;
    double center[2];
    if (Numbers(ini.ReadString(u"Map", u"Center"), 2, center) && qAbs(center[0]) <= 90.0 && qAbs(center[1]) <= 180.0) {
        s.centerLatitude = center[0];
        s.centerLongitude = center[1];
    }
    double b[4]; // north, west, south, east
    const QString picture = ini.ReadString(u"Map", u"Background");
    // The picture is used only when north exceeds south, east exceeds west and all four lie on the
    // globe.
    if (!picture.isEmpty() && Numbers(ini.ReadString(u"Map", u"BackgroundBounds"), 4, b) && b[0] > b[2] && b[3] > b[1]
        && b[0] <= 90.0 && b[2] >= -90.0 && b[1] >= -180.0 && b[3] <= 180.0) {
        s.background = Resolve(programFolder, picture);
        // E.g. bounds 50,70,20,140 give x 70, y 20, width 70, height 30.
        s.bounds = QRectF(b[1], b[2], b[3] - b[1], b[0] - b[2]);
    }
    s.tileUrl = ini.ReadString(u"Map", u"TileUrl");
    const QString cache = ini.ReadString(u"Map", u"TileCache", u"Gmap/tiles"_s);
    s.tileCache = Resolve(programFolder, cache);
    return s;
}
