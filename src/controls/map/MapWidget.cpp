/*
 * Draws the MapState it shares with CMapComponent inside the host window and turns mouse input
 * into changes of centre, zoom and hover. Positions come from MapProjection world pixels at the
 * current zoom, shifted so that the centre lands in the middle of the widget. Painting goes in
 * layers: sea, base picture or world outline, tiles, graticule, data boxes, dots, name labels, the
 * hovered marker's box, then the zoom buttons. PlaceTexts and PlaceBox lay out boxes and labels so
 * that they avoid the dots and the text placed before them. m_hovered holds the id under the
 * pointer, with 0 meaning none.
 */
#include "controls/map/MapWidget.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using MapProjection::ToWorld;
using MapProjection::WorldSize;

namespace {

const QColor kSea(0xd4, 0xe6, 0xf1);
const QColor kLand(0xf4, 0xf0, 0xe4);
const QColor kCoast(0x8f, 0x9c, 0xa8);
const QColor kGrid(0xb8, 0xcc, 0xda);
const QColor kMarker(0xd6, 0x3a, 0x2f);

const QList<QList<QPointF>>& WorldOutline()
{
    // Read once. If the resource cannot be opened, the list stays empty and no land is drawn. Each
    // point holds longitude in x and latitude in y.
    static const QList<QList<QPointF>> outline = [] {
        QFile file(u":/map/world.txt"_s);
        return file.open(QIODevice::ReadOnly) ? MapProjection::ParseOutline(file.readAll())
                                              : QList<QList<QPointF>>();
    }();
    return outline;
}

} // namespace

// Returns the first match. The pointer points into the markers list and is valid only until that
// list changes.
const MapMarker* MapState::Find(int id) const
{
    for (const MapMarker& m : markers) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

// The host's content rect sets the size, and the event filter keeps it in step on resize. Mouse
// tracking lets hover work with no button held. The widget is opaque because paintEvent fills the
// whole rect first.
MapWidget::MapWidget(QWidget* host, MapState& state) : QWidget(host), m_state(state)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    setGeometry(host->contentsRect());
    host->installEventFilter(this);
    connect(&m_tiles, &MapTiles::tileArrived, this, qOverload<>(&QWidget::update));
    Reconfigure();
    show();
}

void MapWidget::Reconfigure()
{
    m_tiles.Configure(m_state.tileUrl, m_state.tileCache);
    update();
}

bool MapWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only the host's resizes are acted on.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->contentsRect());
    return QWidget::eventFilter(watched, event);
}

QPointF MapWidget::CenterWorld() const
{
    return ToWorld(m_state.centerLatitude, m_state.centerLongitude, m_state.zoom);
}

// A point at the map centre lands exactly at (width / 2, height / 2).
QPointF MapWidget::ToView(double latitude, double longitude) const
{
    const QPointF w = ToWorld(latitude, longitude, m_state.zoom) - CenterWorld();
    return w + QPointF(width() / 2.0, height() / 2.0);
}

// The hit area reaches 3 pixels beyond the dot. Returning 0 means no marker, the same value
// m_hovered uses for none.
int MapWidget::MarkerAt(const QPoint& point) const
{
    const double reach = m_state.markerRadius + 3.0;
    // The last drawn lies on top.
    for (auto it = m_state.markers.crbegin(); it != m_state.markers.crend(); ++it) {
        const QPointF d = ToView(it->latitude, it->longitude) - QPointF(point);
        if (std::hypot(d.x(), d.y()) <= reach)
            return it->id;
    }
    return 0;
}

QRect MapWidget::ZoomButton(bool in) const
{
    // Two 24-pixel squares 8 pixels from the left edge: plus at y 8, minus at y 34, with a 2-pixel
    // gap between them.
    return QRect(8, in ? 8 : 34, 24, 24);
}

void MapWidget::ZoomAt(int steps, const QPointF& anchor)
{
    const int zoom = std::clamp(m_state.zoom + steps, m_state.minZoom, std::max(m_state.minZoom, m_state.maxZoom));
    if (zoom == m_state.zoom)
        return;
    // The position under the anchor stays under it.
    const QPointF offset = anchor - QPointF(width() / 2.0, height() / 2.0);
    const QPointF anchorWorld = CenterWorld() + offset;
    // Scale is 2 to the power of the zoom change. From zoom 4 to 5 with the anchor 100 px right of
    // centre, the anchor's world point doubles, and the new centre is that point minus 100 px, so
    // the anchor's place is again 100 px right of centre.
    const double scale = std::exp2(zoom - m_state.zoom);
    MapProjection::FromWorld(anchorWorld * scale - offset, zoom, m_state.centerLatitude, m_state.centerLongitude);
    m_state.zoom = zoom;
    update();
}

void MapWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSea);
    p.setRenderHint(QPainter::Antialiasing);
    DrawBase(p);
    DrawGraticule(p);
    // Every dot stays visible over the boxes of its neighbours; only the
    // hovered marker's box lies over everything.
    const QList<Placement> places = PlaceTexts();
    for (const Placement& place : places) {
        if (place.box)
            DrawDataBox(p, *place.marker, place.rect);
    }
    for (const MapMarker& m : m_state.markers)
        DrawMarker(p, m);
    for (const Placement& place : places) {
        if (!place.box)
            DrawLabel(p, *place.marker, place.rect);
    }
    if (const MapMarker* m = m_state.Find(m_hovered))
        DrawDataBox(p, *m, PlaceBox(*m, {}));
    DrawZoomButtons(p);
}

void MapWidget::DrawBase(QPainter& p)
{
    const double world = WorldSize(m_state.zoom);
    const QPointF origin = QPointF(width() / 2.0, height() / 2.0) - CenterWorld();
    // The world repeats east and west; draw the copies the view reaches.
    const int first = int(std::floor(-origin.x() / world));
    const int last = int(std::floor((width() - origin.x()) / world));

    for (int k = first; k <= last; ++k) {
        const QPointF shift = origin + QPointF(k * world, 0);
        if (!m_state.background.isNull() && m_state.bounds.isValid()) {
            const QRectF b = m_state.bounds;
            // The picture's top-left is its north-west corner, so the greater latitude is
            // bounds.bottom(): the bounds hold longitude in x and latitude in y.
            const QPointF topLeft = ToWorld(b.bottom(), b.left(), m_state.zoom) + shift;
            const QPointF bottomRight = ToWorld(b.top(), b.right(), m_state.zoom) + shift;
            p.drawImage(QRectF(topLeft, bottomRight), m_state.background);
        } else {
            QPainterPath land;
            for (const QList<QPointF>& polygon : WorldOutline()) {
                QPolygonF projected;
                projected.reserve(polygon.size());
                for (const QPointF& lonLat : polygon)
                    projected << ToWorld(lonLat.y(), lonLat.x(), m_state.zoom) + shift;
                land.addPolygon(projected);
                land.closeSubpath();
            }
            p.setPen(QPen(kCoast, 1.0));
            p.setBrush(kLand);
            p.drawPath(land);
        }
    }
    if (!m_tiles.Enabled())
        return;
    // Tiles go over the base, so any tile not yet at hand leaves the base showing in its place.
    for (const MapProjection::PlacedTile& t : MapProjection::VisibleTiles(CenterWorld(), size(), m_state.zoom)) {
        if (const QImage* image = m_tiles.Tile(t.tile))
            p.drawImage(QRectF(t.origin + origin, QSizeF(MapProjection::kTileSize, MapProjection::kTileSize)), *image);
    }
}

void MapWidget::DrawGraticule(QPainter& p)
{
    // The grid step in degrees: 30 up to zoom 3, 10 up to zoom 5, 2 up to zoom 7, and 1 above
    // that.
    const int step = m_state.zoom <= 3 ? 30 : m_state.zoom <= 5 ? 10 : m_state.zoom <= 7 ? 2 : 1;
    const double world = WorldSize(m_state.zoom);
    const QPointF origin = QPointF(width() / 2.0, height() / 2.0) - CenterWorld();
    p.setPen(QPen(kGrid, 1.0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // Meridians stop at the projection's latitude limits, where the world's top and bottom edges
    // lie.
    const double top = ToWorld(MapProjection::kMaxLatitude, 0, m_state.zoom).y() + origin.y();
    const double bottom = ToWorld(-MapProjection::kMaxLatitude, 0, m_state.zoom).y() + origin.y();
    // Spacing is step degrees in pixels, with the phase taken from the world's left edge at
    // origin.x. A negative remainder puts the first line just left of the view, where drawing it
    // is harmless.
    const double firstX = std::fmod(origin.x(), world * step / 360.0);
    for (double x = firstX; x < width(); x += world * step / 360.0)
        p.drawLine(QPointF(x, std::max(0.0, top)), QPointF(x, std::min(double(height()), bottom)));
    // Parallels run from -90 + step and skip both poles; only those inside the view are drawn.
    for (int lat = -90 + step; lat < 90; lat += step) {
        const double y = ToWorld(lat, 0, m_state.zoom).y() + origin.y();
        if (y >= 0 && y <= height())
            p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

void MapWidget::DrawMarker(QPainter& p, const MapMarker& marker)
{
    const QPointF at = ToView(marker.latitude, marker.longitude);
    // The dot is drawn at least 2 pixels wide, even though the setter allows 1.
    const double r = std::max(2, m_state.markerRadius);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kMarker);
    p.drawEllipse(at, r, r);
}

QList<MapWidget::Placement> MapWidget::PlaceTexts() const
{
    QList<QRectF> taken;
    // Each dot reserves a square 2 pixels beyond its radius, so no text covers it.
    const double r = m_state.markerRadius + 2;
    for (const MapMarker& m : m_state.markers)
        taken << QRectF(ToView(m.latitude, m.longitude) - QPointF(r, r), QSizeF(2 * r, 2 * r));
    QList<Placement> places;
    for (const MapMarker& m : m_state.markers) {
        // Only always-shown markers that are not hovered get a box here. Each box is added to
        // taken, so markers earlier in the list get the better places.
        if (m.mode == kMarkerAlways && m.id != m_hovered) {
            const QRectF box = PlaceBox(m, taken);
            places.append({&m, box, true});
            taken << box;
        }
    }
    // Names of stations at one place (or close by) stack downwards instead of
    // printing over each other.
    for (const MapMarker& m : m_state.markers) {
        // Label mode 2 names every marker, mode 1 only the hovered one, and mode 0 none. A marker
        // with a box gets no label, because the box already shows its name.
        const bool named = m_state.labelMode == 2 || (m_state.labelMode == 1 && m.id == m_hovered);
        const bool boxed = m.mode == kMarkerAlways || m.id == m_hovered;
        if (!named || boxed)
            continue;
        QRectF label = LabelRect(m);
        // The label moves down one line height at a time, up to 32 times. If it is never clear,
        // the last shifted place is kept.
        for (int tries = 0; tries < 32; ++tries) {
            const bool clear = std::none_of(taken.begin(), taken.end(),
                                            [&label](const QRectF& other) { return label.intersects(other); });
            if (clear)
                break;
            label.translate(0, label.height());
        }
        places.append({&m, label, false});
        taken << label;
    }
    return places;
}

QList<QRectF> MapWidget::TextPlaces() const
{
    QList<QRectF> rects;
    for (const Placement& place : PlaceTexts())
        rects << place.rect;
    return rects;
}

QRectF MapWidget::LabelRect(const MapMarker& marker) const
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF fm(bold);
    const QPointF at = ToView(marker.latitude, marker.longitude);
    const double r = std::max(2, m_state.markerRadius);
    // The label starts 4 pixels right of the dot, centred on it vertically, with 2 extra pixels of
    // width for the halo.
    return QRectF(at.x() + r + 4, at.y() - fm.height() / 2, fm.horizontalAdvance(marker.name) + 2, fm.height());
}

void MapWidget::DrawLabel(QPainter& p, const MapMarker& marker, const QRectF& rect)
{
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QPointF textAt(rect.left(), rect.top() + QFontMetricsF(bold).ascent());
    // A light halo keeps the name readable over any base.
    QPainterPath path;
    path.addText(textAt, bold, marker.name);
    p.setPen(QPen(QColor(255, 255, 255, 220), 3.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(textAt, marker.name);
    p.setFont(font());
}

QStringList MapWidget::BoxLines(const MapMarker& marker)
{
    QStringList lines;
    for (int i = 0; i < marker.codes.size(); ++i) {
        // A unit only beside a number: not beside the missing value's text.
        const QString value = marker.values.value(i).trimmed();
        bool number = false;
        value.toDouble(&number);
        const QString unit = number ? marker.units.value(i) : QString();
        lines << u"%1: %2 %3"_s.arg(marker.names.value(i), value, unit).trimmed();
    }
    return lines;
}

QSizeF MapWidget::BoxSize(const MapMarker& marker) const
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(font());
    const QFontMetrics fmBold(bold);
    const QStringList lines = BoxLines(marker);
    int width = std::max(fmBold.horizontalAdvance(marker.name), fm.horizontalAdvance(marker.time));
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // Height is one bold line for the name, one line for the time and one per data line, plus
    // padding above and below.
    return QSizeF(width + 2 * kBoxPadding, fmBold.height() + fm.height() * (1 + lines.size()) + 2 * kBoxPadding);
}

QRectF MapWidget::PlaceBox(const MapMarker& marker, const QList<QRectF>& taken) const
{
    const QPointF at = ToView(marker.latitude, marker.longitude);
    const QSizeF box = BoxSize(marker);
    const double gap = m_state.markerRadius + 4;
    // Above right first, then the other corners; the one that covers the
    // least of the boxes and dots already there wins.
    const QPointF corners[] = {at + QPointF(gap, -box.height() - gap), at + QPointF(gap, gap),
                               at + QPointF(-gap - box.width(), -box.height() - gap),
                               at + QPointF(-gap - box.width(), gap)};
    QRectF best;
    double bestCover = -1;
    for (QPointF topLeft : corners) {
        // Pulled inside the view where it can be.
        topLeft.setX(std::clamp(topLeft.x(), 2.0, std::max(2.0, width() - box.width() - 2)));
        topLeft.setY(std::clamp(topLeft.y(), 2.0, std::max(2.0, height() - box.height() - 2)));
        const QRectF rect(topLeft, box);
        double cover = 0;
        for (const QRectF& other : taken) {
            const QRectF common = rect.intersected(other);
            cover += common.width() * common.height();
        }
        // On equal cover the earlier corner wins, and a corner with no cover ends the search.
        if (bestCover < 0 || cover < bestCover) {
            best = rect;
            bestCover = cover;
        }
        if (cover == 0)
            break;
    }
    // Many stations at one place: below the dot, one box under the other.
    for (int row = 1; bestCover > 0 && row <= 16; ++row) {
        QPointF topLeft = at + QPointF(gap, gap + row * (box.height() + 2));
        topLeft.setX(std::clamp(topLeft.x(), 2.0, std::max(2.0, width() - box.width() - 2)));
        const QRectF rect(topLeft, box);
        const bool clear = std::none_of(taken.begin(), taken.end(),
                                        [&rect](const QRectF& other) { return rect.intersects(other); });
        if (clear) {
            best = rect;
            bestCover = 0;
        }
    }
    return best;
}

void MapWidget::DrawDataBox(QPainter& p, const MapMarker& marker, const QRectF& rect)
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(font());
    const QFontMetrics fmBold(bold);
    p.setPen(QPen(QColor(0x6d, 0x7c, 0x8a), 1.0));
    p.setBrush(QColor(255, 255, 255, 236));
    p.drawRoundedRect(rect, 4, 4);
    // The baselines follow the layout BoxSize measured: name, time 1 pixel lower, then one line
    // height per data line.
    double y = rect.top() + kBoxPadding + fmBold.ascent();
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QPointF(rect.left() + kBoxPadding, y), marker.name);
    p.setFont(font());
    y += fmBold.descent() + fm.ascent() + 1;
    p.setPen(QColor(0x55, 0x5f, 0x69));
    p.drawText(QPointF(rect.left() + kBoxPadding, y), marker.time);
    p.setPen(Qt::black);
    for (const QString& line : BoxLines(marker)) {
        y += fm.height();
        p.drawText(QPointF(rect.left() + kBoxPadding, y), line);
    }
}

void MapWidget::DrawZoomButtons(QPainter& p)
{
    p.setPen(QPen(QColor(0x6d, 0x7c, 0x8a), 1.0));
    p.setBrush(QColor(255, 255, 255, 230));
    for (const bool in : {true, false}) {
        const QRect r = ZoomButton(in);
        p.drawRoundedRect(r, 3, 3);
        // Both buttons get the horizontal bar; only the plus button gets the vertical one.
        p.drawLine(QPointF(r.left() + 6, r.center().y() + 0.5), QPointF(r.right() - 5, r.center().y() + 0.5));
        if (in)
            p.drawLine(QPointF(r.center().x() + 0.5, r.top() + 6), QPointF(r.center().x() + 0.5, r.bottom() - 5));
    }
}

void MapWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const bool in : {true, false}) {
        // A click on a button zooms about the centre and does not start a drag.
        if (ZoomButton(in).contains(event->position().toPoint())) {
            ZoomAt(in ? 1 : -1, QPointF(width() / 2.0, height() / 2.0));
            return;
        }
    }
    m_dragging = true;
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void MapWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPointF moved = event->position() - m_dragFrom;
        m_dragFrom = event->position();
        // The centre moves against the pointer. y is held inside the world, so the view cannot be
        // dragged past its top or bottom.
        const QPointF dragged = CenterWorld() - moved;
        const double world = WorldSize(m_state.zoom);
        MapProjection::FromWorld(QPointF(dragged.x(), std::clamp(dragged.y(), 0.0, world)), m_state.zoom,
                                 m_state.centerLatitude, m_state.centerLongitude);
        update();
        return;
    }
    // Hover is tracked only while not dragging.
    const int hovered = MarkerAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void MapWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    unsetCursor();
}

void MapWidget::leaveEvent(QEvent*)
{
    // Leaving the widget clears the hover.
    if (m_hovered != 0) {
        m_hovered = 0;
        update();
    }
}

void MapWidget::wheelEvent(QWheelEvent* event)
{
    // A notch is 120 units, so smaller touchpad deltas round to zero and do nothing. The event is
    // always accepted, so the host does not receive it.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        ZoomAt(steps, event->position());
    event->accept();
}
