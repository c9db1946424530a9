/*
 * Implements one map instance. Each setter checks or clamps its argument and writes it into the
 * MapState that the widget reads when it paints, then asks for a repaint. AttachWindow creates the
 * widget over the host window. The widget is held through a QPointer, so a widget deleted with its
 * host leaves the pointer null, and later calls skip it. Setters also work before any window is
 * attached; their values are kept and drawn once a widget exists.
 */
#include "controls/map/MapComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// The highest zoom that any setter accepts.
constexpr int kZoomLimit = 19;

// Rejects NaN, infinities and coordinates outside ±90 latitude or ±180 longitude; for example,
// (91, 0) fails.
bool Finite(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0
           && std::fabs(longitude) <= 180.0;
}

} // namespace

CMapComponent::CMapComponent()
{
    ++s_live;
}

CMapComponent::~CMapComponent()
{
    --s_live;
    // If the host already deleted the widget, data() is null and the delete does nothing.
    delete m_widget.data();
}

void CMapComponent::Changed()
{
    if (m_widget)
        m_widget->update();
}

// The window handle is taken to be a QWidget pointer. The result is 0 on success and 1 for a null
// handle.
HRESULT CMapComponent::AttachWindow(quintptr window, int* result)
{
    auto* host = reinterpret_cast<QWidget*>(window);
    if (result)
        *result = host ? 0 : 1;
    if (!host)
        return ComResult::E_INVALIDARG;
    // Any earlier widget is removed, so only one widget draws this state.
    delete m_widget.data();
    m_widget = new MapWidget(host, m_state);
    return ComResult::S_OK;
}

HRESULT CMapComponent::InitMap()
{
    // Only the markers are dropped; zoom, centre and base settings stay. Reconfigure reapplies the
    // tile settings.
    m_state.markers.clear();
    if (m_widget)
        m_widget->Reconfigure();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetMinZoom(int zoom)
{
    m_state.minZoom = std::clamp(zoom, 0, kZoomLimit);
    // Raising the minimum pulls the zoom up: at zoom 3, SetMinZoom(5) gives zoom 5. The maximum is
    // left alone and may end up below the minimum.
    m_state.zoom = std::max(m_state.zoom, m_state.minZoom);
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetMaxZoom(int zoom)
{
    m_state.maxZoom = std::clamp(zoom, 0, kZoomLimit);
    // The cap is max(min, max), so the zoom never drops below the minimum. For example, with min 5
    // and max 2, the cap is 5, not 2.
    m_state.zoom = std::min(m_state.zoom, std::max(m_state.minZoom, m_state.maxZoom));
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetZoom(int zoom)
{
    // Taking the upper bound as max(min, max) keeps std::clamp from getting a low bound above its
    // high bound.
    m_state.zoom = std::clamp(zoom, m_state.minZoom, std::max(m_state.minZoom, m_state.maxZoom));
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetMarkerRadius(int pixels)
{
    if (pixels < 1 || pixels > 64)
        return ComResult::E_INVALIDARG;
    m_state.markerRadius = pixels;
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetCenter(double latitude, double longitude)
{
    if (!Finite(latitude, longitude))
        return ComResult::E_INVALIDARG;
    m_state.centerLatitude = latitude;
    m_state.centerLongitude = longitude;
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetLabelMode(int mode)
{
    if (mode < 0 || mode > 2)
        return ComResult::E_INVALIDARG;
    m_state.labelMode = mode;
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetBaseMap(const QString& picture, const QRectF& bounds, const QString& tileUrl,
                                  const QString& tileCache)
{
    // An empty path clears the picture, and a file that fails to load also leaves it null. Bounds
    // are dropped whenever there is no picture, so DrawBase falls back to the world outline.
    m_state.background = picture.isEmpty() ? QImage() : QImage(picture);
    m_state.bounds = m_state.background.isNull() ? QRectF() : bounds;
    m_state.tileUrl = tileUrl;
    m_state.tileCache = tileCache;
    if (m_widget)
        m_widget->Reconfigure();
    // S_FALSE reports a named picture that could not be loaded; the tile settings are still
    // applied.
    return picture.isEmpty() || !m_state.background.isNull() ? ComResult::S_OK : ComResult::S_FALSE;
}

HRESULT CMapComponent::HasMarker(int id, short* exists)
{
    if (!exists)
        return ComResult::E_POINTER;
    *exists = m_state.Find(id) ? -1 : 0;
    return ComResult::S_OK;
}

HRESULT CMapComponent::RemoveMarker(int id)
{
    // Every marker with this id is removed; S_FALSE when none matched.
    const qsizetype removed = m_state.markers.removeIf([id](const MapMarker& m) { return m.id == id; });
    Changed();
    return removed ? ComResult::S_OK : ComResult::S_FALSE;
}

HRESULT CMapComponent::AddMarker(int id, const QString& name, double latitude, double longitude, const QString& time,
                                 const QStringList& codes, const QStringList& names, const QStringList& values,
                                 const QStringList& units, int count)
{
    // The four lists are parallel; each must hold the count it claims.
    if (count < 0 || codes.size() < count || names.size() < count || values.size() < count || units.size() < count)
        return ComResult::E_INVALIDARG;
    if (!Finite(latitude, longitude))
        return ComResult::E_INVALIDARG;
    // Duplicate ids are refused, so each id names at most one marker and Find returns that one.
    if (m_state.Find(id))
        return ComResult::E_FAIL;
    MapMarker m;
    m.id = id;
    m.name = name;
    m.latitude = latitude;
    m.longitude = longitude;
    m.time = time;
    // Only the first count entries are kept. With count 2 and three codes, the third code is
    // dropped.
    m.codes = codes.mid(0, count);
    m.names = names.mid(0, count);
    m.values = values.mid(0, count);
    m.units = units.mid(0, count);
    m_state.markers.append(m);
    Changed();
    return ComResult::S_OK;
}

HRESULT CMapComponent::SetMarkerMode(int id, int mode)
{
    if (mode != kMarkerAlways && mode != kMarkerHover)
        return ComResult::E_INVALIDARG;
    for (MapMarker& m : m_state.markers) {
        if (m.id == id) {
            m.mode = mode;
            Changed();
            return ComResult::S_OK;
        }
    }
    // No marker carries this id.
    return ComResult::S_FALSE;
}

HRESULT CMapComponent::GetMarkerCount(int* count)
{
    if (!count)
        return ComResult::E_POINTER;
    *count = int(m_state.markers.size());
    return ComResult::S_OK;
}

HRESULT CMapComponent::GetMarkerIds(QList<int>* ids)
{
    if (!ids)
        return ComResult::E_POINTER;
    // The list is cleared first, so it holds only the current ids, in the order they were added.
    ids->clear();
    for (const MapMarker& m : m_state.markers)
        ids->append(m.id);
    return ComResult::S_OK;
}
