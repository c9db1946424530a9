#pragma once

#include "core/acquisition/OneData.h"

#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(COneData)

// "FacIndex yyyy-MM-dd HH:mm:ss v1 v2 ...": a delivered record in one line,
// values up to the last one that is not 32767, decimals as far as they go.
inline QString RecordText(int FacIndex, const COneData& r)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString text = QString::number(FacIndex) + u' ' + QString::number(r.year) + u'-' + two(r.month) + u'-'
        + two(r.day) + u' ' + two(r.hour) + u':' + two(r.minute) + u':' + two(r.second);
    int last = 15;
    while (last >= 0 && r.value[last] == 32767.0)
        --last;
    for (int ch = 0; ch <= last; ++ch)
        text += u' ' + QString::number(r.value[ch], 'g', 12);
    return text;
}
