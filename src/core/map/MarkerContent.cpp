/*
 * Turns a station's channel codes and readings into marker entries, and formats the current local
 * time.
 */
#include "core/map/MarkerContent.h"

#include "core/common/CommonHelpers.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace MarkerTexts {

MarkerContent Build(const int codes[16], const double* values, int count, const ElementFinder& find,
                    const QString& missedText)
{
    MarkerContent out;
    // A negative count gives no entries, and more than 16 reads only the 16 codes.
    const int n = std::clamp(count, 0, 16);
    for (int c = 0; c < n; ++c) {
        QString name;
        QString unit;
        // Without a finder, or for an unknown element, the channel gets no entry, so the lists can
        // be shorter than n.
        if (!find || !find(codes[c], name, unit))
            continue;
        out.codes << QString::number(codes[c]);
        out.names << name;
        out.units << unit;
        if (!values)
            out.values << u" "_s;
        else if (IsMissingValue(values[c]))
            out.values << missedText;
        else
            out.values << QString::asprintf("%g", values[c]);
    }
    return out;
}

QString NowText()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace MarkerTexts
