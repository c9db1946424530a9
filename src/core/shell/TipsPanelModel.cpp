/*
 * Builds the monitoring panel's rows for one station and fills in their values on each reading.
 * SetStation must come first: it records, for each of the 16 channels, whether the channel has a
 * row and how many decimals it shows. UpdateValues then walks the channels in the same order, so
 * the nth shown channel writes row n. Placement works apart from the rows.
 */
#include "core/shell/TipsPanelModel.h"

#include "core/common/CommonHelpers.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void TipsPanelModel::SetStation(const CStationRecord& station, const StationLookup& lookup)
{
    m_caption = station.FacName;
    m_rows.clear();
    int codes[kChannels];
    station.GetChannelElements(codes, kChannels);
    for (int channel = 0; channel < kChannels; ++channel) {
        Entry entry;
        const int code = codes[channel];
        Row row;
        if (code >= 101 && code <= 499) {
            CEleProInfo element;
            if (lookup.FindBaseElement(code, element)) {
                row.name = element.name;
                row.unit = element.unit;
                entry = {element.dots, true};
            }
        } else if (code >= 501) {
            CUserDefEle element;
            if (lookup.FindUserElement(code, station.FacIndex, element)) {
                row.name = element.UserDefName;
                row.unit = element.unit;
                entry = {element.dots, true};
            }
        }
        m_entries[channel] = entry;
        if (entry.shown)
            m_rows.append(row);
    }
}

QList<int> TipsPanelModel::UpdateValues(const double values[kChannels])
{
    QList<int> changed;
    int row = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
        if (!m_entries[channel].shown)
            continue;
        if (row < m_rows.size()) {
            m_rows[row].value = ValueText(values[channel], m_entries[channel].decimals);
            // Every shown row is reported as changed, even when its text stays the same.
            changed.append(row);
        }
        ++row;
    }
    return changed;
}

QString TipsPanelModel::ValueText(double value, int decimals)
{
    if (IsMissingValue(value))
        return u"-"_s;
    // Decimals are clamped to 0 to 20; 3.14159 with 2 gives 3.14, and with -1 gives 3.
    return QString::asprintf("%.*f", qBound(0, decimals, 20), value);
}

QPoint TipsPanelModel::Placement(const QRect& available, const QSize& size, const QRect& keepClear)
{
    // Example: an available area at 0,0 of 1920x1040 and a size of 200x100 give 1718,938; a status
    // bar at y 1000 that overlaps moves y to 1000-100-2 = 898, never above the area's top.
    QPoint corner(available.x() + available.width() - size.width() - 2,
                  available.y() + available.height() - size.height() - 2);
    if (QRect(corner, size).intersects(keepClear))
        corner.setY(std::max(available.y(), keepClear.y() - size.height() - 2));
    return corner;
}
