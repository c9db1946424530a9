#pragma once

#include "core/map/MapProjection.h"

#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>

// Tiles from an address pattern, kept in a cache folder: a tile is read from
// the folder when it is there, else fetched once per run while the network
// answers; a fetch that fails is not repeated in that run, so an offline map
// costs one failed request per tile at most.
class MapTiles : public QObject
{
    Q_OBJECT

public:
    explicit MapTiles(QObject* parent = nullptr);

    // Empty pattern: no tiles.
    void Configure(const QString& urlPattern, const QString& cacheDir);
    bool Enabled() const { return !m_pattern.isEmpty(); }

    // The tile when it is at hand; otherwise null, and a fetch is started.
    const QImage* Tile(const MapProjection::Tile& tile);

    // Requests still running (for tests).
    int Pending() const { return int(m_pending.size()); }

signals:
    void tileArrived();

private:
    static QString Key(const MapProjection::Tile& tile);
    void Fetch(const MapProjection::Tile& tile);

    QString m_pattern;
    QString m_cacheDir;
    QCache<QString, QImage> m_memory{256};
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    QNetworkAccessManager m_net;
};
