#pragma once

#include "controls/map/MapMarker.h"
#include "controls/map/MapTiles.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

// What a map instance holds whether or not it draws yet.
struct MapState {
    int minZoom = 2;
    int maxZoom = 15;
    int zoom = 3;
    int markerRadius = 4;
    int labelMode = 2;
    double centerLatitude = 35.0;
    double centerLongitude = 105.0;
    QImage background;
    QRectF bounds;          // of the background: x = west, y = south, in degrees
    QString tileUrl;
    QString tileCache;
    QList<MapMarker> markers;

    const MapMarker* Find(int id) const;
};

// The map drawn in the host's frame: the base (a picture over its bounds, or
// the coastline outline, with tiles over it when they come), a graticule and
// the markers with their data boxes. Dragging pans, the wheel and the two
// buttons zoom; a hover-mode marker shows its box while the mouse rests on it.
class MapWidget : public QWidget
{
    Q_OBJECT

public:
    // Fills the host's contents (inside its frame, if any) and follows its size.
    MapWidget(QWidget* host, MapState& state);

    // The state changed: tiles set anew, repainted.
    void Reconfigure();

    // The marker whose dot is under a widget point; 0 for none.
    int MarkerAt(const QPoint& point) const;
    // The widget point of a position at the present centre and zoom.
    QPointF ToView(double latitude, double longitude) const;
    int Hovered() const { return m_hovered; }
    // Where the data boxes and name labels go at the present view, as painted.
    QList<QRectF> TextPlaces() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointF CenterWorld() const;
    // Zooms by steps keeping the position under a widget point in place.
    void ZoomAt(int steps, const QPointF& anchor);
    QRect ZoomButton(bool in) const;
    void DrawBase(QPainter& p);
    void DrawGraticule(QPainter& p);
    struct Placement {
        const MapMarker* marker;
        QRectF rect;
        bool box;   // a data box, else a name label
    };
    // Boxes and labels clear of each other and of every dot, where they can be.
    QList<Placement> PlaceTexts() const;
    QRectF LabelRect(const MapMarker& marker) const;
    void DrawMarker(QPainter& p, const MapMarker& marker);
    void DrawLabel(QPainter& p, const MapMarker& marker, const QRectF& rect);
    static QStringList BoxLines(const MapMarker& marker);
    QSizeF BoxSize(const MapMarker& marker) const;
    // Where a marker's data box goes, clear of the rectangles taken where it can be.
    QRectF PlaceBox(const MapMarker& marker, const QList<QRectF>& taken) const;
    void DrawDataBox(QPainter& p, const MapMarker& marker, const QRectF& rect);
    void DrawZoomButtons(QPainter& p);

    static constexpr int kBoxPadding = 6;

    MapState& m_state;
    MapTiles m_tiles;
    int m_hovered = 0;
    bool m_dragging = false;
    QPointF m_dragFrom;
};
