// The element rows a device type offers for a station's channels.

#include "core/acquisition/devices/DeviceTypeBase.h"
#include "core/registry/RegistryIds.h"

#include "core/common/ResStrings.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"

#include <algorithm>

using namespace Qt::StringLiterals;

bool DeviceTypeBase::FillElementList(const CStationRecord* station, QList<ElementListRow>* list) const
{
    if (!list)
        return false;
    list->clear();

    int stationCodes[16];
    const int* codes = m_layout.fixedCodes;
    if (!codes) {
        std::fill(std::begin(stationCodes), std::end(stationCodes), 100);
        if (station)
            station->GetChannelElements(stationCodes, 16);
        codes = stationCodes;
    }
    const int FacIndex = station ? station->FacIndex : 0;
    const QString label = LoadResString(RegistryIds::kStrChannel);
    const int rows = std::min(m_layout.rows, 16);
    list->reserve(rows);
    for (int i = 0; i < rows; ++i) {
        ElementListRow row;
        row.label = label + (i + 1 < 10 ? u"0"_s : QString()) + QString::number(i + 1);
        row.code = codes[i];
        row.dropDown = m_layout.chooseElements;
        if (m_lookup)
            FillRowElement(row, FacIndex);
        list->append(row);
    }
    return true;
}

void DeviceTypeBase::FillRowElement(ElementListRow& row, int FacIndex) const
{
    auto fill = [&row](const CEleProInfo& element, const QString& name) { SetElementTexts(row, element, name); };
    const int code = row.code;
    if (m_layout.chooseElements) {
        if (code >= 101 && code <= 499) {
            CEleProInfo element;
            if (m_lookup->FindBaseElement(code, element))
                fill(element, element.name);
        } else if (code >= 501) {
            CUserDefEle element;
            if (m_lookup->FindUserElement(code, FacIndex, element))
                fill(element, element.UserDefName);
        }
        return;
    }
    CEleProInfo element;
    if (m_lookup->FindBaseElement(code, element))
        fill(element, element.name);
}
