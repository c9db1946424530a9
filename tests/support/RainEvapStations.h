#pragma once

#include "core/registry/StationEqu.h"

#include <QList>
#include <QStringList>

// A station descriptor as the special-element selector gets it: the given
// channels with their base codes and names, in millimetres; rain with one
// decimal, anything else with `otherDecimals`.
inline CStationEqu SpecialStation(int idfac, const QString& name, const QList<int>& channels, const QList<int>& codes,
                                  const QStringList& names, int otherDecimals = 1)
{
    CStationEqu s;
    s.FacIndex = idfac;
    s.FacName = name;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        s.EleNames.append(names[i]);
        s.EleUnits.append(QStringLiteral("mm"));
        s.EleColumns.append(QStringLiteral("e") + QString::number(channels[i]));
        s.EleCodes.append(codes[i]);
        s.EleMax.append(100);
        s.EleMin.append(0);
        s.EleDots.append(codes[i] == 104 ? 1 : otherDecimals);
    }
    return s;
}
