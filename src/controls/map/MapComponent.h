#pragma once

#include "controls/map/MapWidget.h"

#include <QPointer>

#include <atomic>

// One map instance: both of the component's interfaces over one state. The
// drawing widget exists once a host window is attached and goes with the
// instance (or with its host, whichever goes first).
class CMapComponent : public IMapView, public IMapMarkers
{
public:
    CMapComponent();
    ~CMapComponent() override;
    CMapComponent(const CMapComponent&) = delete;
    CMapComponent& operator=(const CMapComponent&) = delete;

    // --- IMapView
    HRESULT AttachWindow(quintptr window, int* result) override;
    HRESULT InitMap() override;
    HRESULT SetMinZoom(int zoom) override;
    HRESULT SetMaxZoom(int zoom) override;
    HRESULT SetZoom(int zoom) override;
    HRESULT SetMarkerRadius(int pixels) override;
    HRESULT SetCenter(double latitude, double longitude) override;
    HRESULT SetLabelMode(int mode) override;
    HRESULT SetBaseMap(const QString& picture, const QRectF& bounds, const QString& tileUrl,
                       const QString& tileCache) override;
    HRESULT HasMarker(int id, short* exists) override;
    HRESULT RemoveMarker(int id) override;
    HRESULT AddMarker(int id, const QString& name, double latitude, double longitude, const QString& time,
                      const QStringList& codes, const QStringList& names, const QStringList& values,
                      const QStringList& units, int count) override;
    HRESULT SetMarkerMode(int id, int mode) override;

    // --- IMapMarkers
    HRESULT GetMarkerCount(int* count) override;
    HRESULT GetMarkerIds(QList<int>* ids) override;

    // Instances alive in the process (the module may be unloaded at none).
    static int Live() { return s_live; }

    MapWidget* Widget() const { return m_widget; }
    const MapState& State() const { return m_state; }

private:
    void Changed();

    static inline std::atomic<int> s_live{0};
    MapState m_state;
    QPointer<MapWidget> m_widget;
};
