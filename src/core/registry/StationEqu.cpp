/*
 * Builds the per-station descriptors for the data dialogs from a list of station records and a
 * StationLookup. For each station it reads the 16 channel codes, maps them to base codes for
 * filtering, and resolves each code either in the base catalogue or among that station's user
 * elements. The seven descriptor lists are appended together, one entry per resolved channel.
 */
#include "core/registry/StationEqu.h"

#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"

namespace {

bool IsSpecialCode(int baseCode)
{
    return baseCode == 104 || baseCode == 110;
}

} // namespace

QList<CStationEqu> BuildStationEquList(const QList<CStationRecord>& stations, const StationLookup& lookup,
                                       StationEquChannels which)
{
    QList<CStationEqu> out;
    out.reserve(stations.size());
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const CStationRecord& station = stations[i];
        CStationEqu equ;
        // The number is the position in the given list, not the record's stored FacIndex.
        equ.FacIndex = int(i + 1);
        equ.FacName = station.FacName;
        int codes[16];
        station.GetChannelElements(codes, 16);
        int baseCodes[16];
        // With base codes, a user element's channel passes the Special filter through its parent's
        // code.
        lookup.MapChannelCodesToBase(codes, baseCodes, equ.FacIndex);
        bool examined = false;
        for (int j = 0; j < 16; ++j) {
            if (which == StationEquChannels::Special && !IsSpecialCode(baseCodes[j]))
                continue;
            // A channel counts as examined even when its lookup below fails, so such a station
            // still gets a descriptor, possibly with no entries.
            examined = true;
            const int code = codes[j];
            CEleProInfo element;
            QString name;
            if (code >= 101 && code <= 499) {
                if (!lookup.FindBaseElement(code, element))
                    continue;
                name = element.name;
            } else if (code >= 501) {
                CUserDefEle user;
                if (!lookup.FindUserElement(code, equ.FacIndex, user))
                    continue;
                // Only the base part is copied, so the entry carries the parent's unit, code,
                // range and decimals.
                element = user;
                name = user.UserDefName;
            } else {
                // Codes below 101 and code 500 list nothing.
                continue;
            }
            equ.EleNames.append(name);
            equ.EleUnits.append(element.unit);
            // The column comes from the channel position, so skipped channels leave gaps: channels
            // 1 and 3 give "e1" and "e3".
            equ.EleColumns.append(QStringLiteral("e%1").arg(j + 1));
            equ.EleCodes.append(element.code);
            equ.EleMax.append(element.max);
            equ.EleMin.append(element.min);
            equ.EleDots.append(element.dots);
        }
        if (which == StationEquChannels::Special && !examined)
            continue;
        out.append(equ);
    }
    return out;
}
