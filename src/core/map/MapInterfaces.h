#pragma once

#include "core/controls/ComResult.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

// The map component: a class of the control registry whose module serves two
// interfaces through its class factory. The window draws nothing itself: it
// hands the component a host widget and tells it the stations' markers.

// Class and interface ids of the map component.
inline const QUuid CLSID_MapComponent{0xE430CAC0, 0xAF13, 0x3802, 0x84, 0x99, 0x66, 0x5D, 0x5D, 0x1E, 0x58, 0x04};
inline const QUuid IID_IMapView{0xB99662C1, 0x50E8, 0x3968, 0xBD, 0xBF, 0x18, 0x53, 0xFE, 0x0C, 0x9F, 0x3A};
inline const QUuid IID_IMapMarkers{0x72216288, 0xE468, 0x3CDD, 0x96, 0x65, 0x00, 0x26, 0x74, 0x5B, 0xF1, 0x6D};

// Marker modes of SetMarkerMode.
inline constexpr int kMarkerHover = 0;   // data box shown while the mouse rests on the marker
inline constexpr int kMarkerAlways = 2;  // data box always shown

class IMapView
{
public:
    virtual ~IMapView() = default;

    // window: the address of the QWidget of this process that the map fills
    // (it follows the widget's size). *result: 0 when attached.
    virtual HRESULT AttachWindow(quintptr window, int* result) = 0;
    virtual HRESULT InitMap() = 0;
    virtual HRESULT SetMinZoom(int zoom) = 0;
    virtual HRESULT SetMaxZoom(int zoom) = 0;
    virtual HRESULT SetZoom(int zoom) = 0;
    // Radius in pixels of a marker's dot.
    virtual HRESULT SetMarkerRadius(int pixels) = 0;
    virtual HRESULT SetCenter(double latitude, double longitude) = 0;
    // 0: no station names on the map, 1: names only of markers under the mouse, 2: every name.
    virtual HRESULT SetLabelMode(int mode) = 0;
    // What is drawn under the markers: a picture over its bounds (x = west,
    // y = south, in degrees) instead of the outline, and tiles from an address
    // pattern ({z}/{x}/{y}) kept in a cache folder. Empty texts: none.
    virtual HRESULT SetBaseMap(const QString& picture, const QRectF& bounds, const QString& tileUrl,
                               const QString& tileCache) = 0;

    virtual HRESULT HasMarker(int id, short* exists) = 0;   // VARIANT_BOOL: -1 true, 0 false
    virtual HRESULT RemoveMarker(int id) = 0;
    virtual HRESULT AddMarker(int id, const QString& name, double latitude, double longitude, const QString& time,
                              const QStringList& codes, const QStringList& names, const QStringList& values,
                              const QStringList& units, int count) = 0;
    virtual HRESULT SetMarkerMode(int id, int mode) = 0;
};

// The markers of a map instance, for whoever only needs to know them.
class IMapMarkers
{
public:
    virtual ~IMapMarkers() = default;
    virtual HRESULT GetMarkerCount(int* count) = 0;
    virtual HRESULT GetMarkerIds(QList<int>* ids) = 0;
};
