#pragma once

#include "core/map/MapInterfaces.h"

#include <QString>
#include <QStringList>

// One station's marker as the map draws it.
struct MapMarker {
    int id = 0;
    QString name;
    double latitude = 0;
    double longitude = 0;
    QString time;
    QStringList codes;
    QStringList names;
    QStringList values;
    QStringList units;
    int mode = kMarkerAlways;
};
