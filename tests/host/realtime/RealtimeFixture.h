#pragma once

#include "CommFixture.h"

#include "host/realtime/CurDataFormView.h"
#include "core/acquisition/OneData.h"
#include "core/monitor/RealtimeIntake.h"

#include <QList>

#include <memory>

// The Real-time page over a program folder: the display controls registered
// in its class registry, the frame state with the shipped element catalogue,
// the record intake for the curves, and the page itself (English unless told).
class RealtimeFixture
{
public:
    explicit RealtimeFixture(int workMode = 1, int language = 1);
    ~RealtimeFixture();

    bool isValid() const { return m_valid; }
    // The controls of the folder's class registry, as the page makes them.
    ControlFactory Controls() const { return ControlFactory(ControlRegistryPath(f.app.folder())); }

    // Channel elements of the fixture stations, channel 1 first.
    static QList<int> WeatherCodes();    // 16 channels: meters, read-outs, a wind pair
    static QList<int> WindCodes();       // two wind pairs and two mean speeds
    static QList<int> PortableCodes();   // channel 8 latitude, 9 longitude
    static QList<int> EvaporationCodes();

    // Adds a station with those elements (its channel opened and started with
    // start); returns its number.
    int AddStation(const QString& name, int type, const QList<int>& codes, int comm = 2, quint16 port = 0,
                   bool start = false);
    // Makes the station current and tells the page, as the tree's selection does.
    void Select(int FacIndex);
    // A record of 2024-05-17 08:mm:ss with those values, the rest missing.
    static COneData Record(int minute, int second, const QList<double>& values);
    // A record of the station as the acquisition hands it on.
    void Feed(int FacIndex, const QList<double>& values, int second, const QList<int>& extra = {},
              const QList<int>& flags = {});
    // Lays the page out at that size, shown.
    void ShowAt(QSize size);

    CommFixture f{CommFixture::Setup::Frame};
    std::unique_ptr<RealtimeIntake> intake;
    std::unique_ptr<CCurDataFormView> view;
    QList<int> requests;   // stations a request was sent for

private:
    bool m_valid = false;
};
