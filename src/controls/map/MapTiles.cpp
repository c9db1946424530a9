/*
 * Supplies map tiles in three tiers: an in-memory cache of up to 256 decoded images, the cache
 * folder on disk, then a network fetch. Tile() answers at once with what is at hand and otherwise
 * starts a fetch. When a fetch finishes, the bytes are written to disk, the image goes into
 * memory, and tileArrived prompts a repaint, whose next Tile() call finds the image in memory. The
 * pending and failed key sets keep one request per tile running at a time; a failure is not
 * retried until Configure clears the failed set.
 */
#include "controls/map/MapTiles.h"

#include "core/common/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace {

// Bigger answers are no tile.
constexpr qint64 kMaxTileBytes = 2 * 1024 * 1024;
// Requests beyond this many are skipped; the tile is asked for again on a later paint.
constexpr int kMaxPending = 16;
// A transfer that stalls this long is aborted and ends as a failed tile.
constexpr int kFetchTimeoutMs = 15000;

} // namespace

MapTiles::MapTiles(QObject* parent) : QObject(parent)
{
    m_net.setTransferTimeout(kFetchTimeoutMs);
}

void MapTiles::Configure(const QString& urlPattern, const QString& cacheDir)
{
    // The pattern is checked by expanding it for a default tile. An empty expansion disables
    // tiles.
    const bool valid = !MapProjection::TileUrl(urlPattern, {}).isEmpty();
    m_pattern = valid ? urlPattern : QString();
    m_cacheDir = cacheDir;
    // A new pattern or folder starts with no cached images and no remembered failures.
    m_memory.clear();
    m_failed.clear();
}

QString MapTiles::Key(const MapProjection::Tile& tile)
{
    // For example, zoom 3, x 5, y 2 gives "3/5/2".
    return u"%1/%2/%3"_s.arg(tile.z).arg(tile.x).arg(tile.y);
}

const QImage* MapTiles::Tile(const MapProjection::Tile& tile)
{
    if (!Enabled())
        return nullptr;
    const QString key = Key(tile);
    if (const QImage* image = m_memory.object(key))
        return image;
    if (!m_cacheDir.isEmpty()) {
        QImage image(MapProjection::TileCachePath(m_cacheDir, tile));
        if (!image.isNull()) {
            // The cache owns the image. The returned pointer stays valid only until a later insert
            // evicts it, so it is drawn at once.
            m_memory.insert(key, new QImage(std::move(image)));
            return m_memory.object(key);
        }
    }
    Fetch(tile);
    return nullptr;
}

void MapTiles::Fetch(const MapProjection::Tile& tile)
{
    const QString key = Key(tile);
    // Nothing is started when the tile is already on its way, has failed in this run, or the
    // request limit is reached.
    if (m_pending.contains(key) || m_failed.contains(key) || m_pending.size() >= kMaxPending)
        return;
    const QString url = MapProjection::TileUrl(m_pattern, tile);
    if (url.isEmpty())
        return;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, u"Corvane station map"_s);
    QNetworkReply* reply = m_net.get(request);
    m_pending.insert(key);
    connect(reply, &QNetworkReply::finished, this, [this, reply, tile, key] {
        // deleteLater, because the reply is still emitting its own signal.
        reply->deleteLater();
        m_pending.remove(key);
        QByteArray bytes;
        if (reply->error() == QNetworkReply::NoError)
            bytes = reply->read(kMaxTileBytes + 1);
        QImage image;
        // An empty, oversized or undecodable answer marks the key failed until the next Configure.
        if (bytes.isEmpty() || bytes.size() > kMaxTileBytes || !image.loadFromData(bytes)) {
            m_failed.insert(key);
            return;
        }
        if (!m_cacheDir.isEmpty()) {
            const QString path = MapProjection::TileCachePath(m_cacheDir, tile);
            // Creates the zoom and column folders in the tile's path.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // A tile not kept is fetched again; half a tile would be drawn for
            // good. A copy of the server's, it waits for no disk sync.
            AtomicFile::Replace(path, bytes, nullptr, AtomicFile::NewFile::Shared, AtomicFile::Sync::None);
        }
        m_memory.insert(key, new QImage(std::move(image)));
        // Connected to the widget's update, which asks for the tile again.
        emit tileArrived();
    });
}
