// The element rows a device type offers for a station's channels.

#include "core/acquisition/devices/DeviceTypeBase.h"
#include "core/registry/RegistryIds.h"

#include "core/common/ResStrings.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"

#include <algorithm>

bool DeviceTypeBase::FillElementList(const CStationRecord* station, QList<ElementListRow>* list) const
{
    if (!list)
        return false;
    list->clear();

    // A station's rows show what it stored on every channel, also where the
    // type has a table of its own: that table is only what a station of the
    // type starts with, and the operator may have chosen otherwise since.
    const int rows = std::min(m_layout.rows, 16);
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    if (station)
        station->GetChannelElements(codes, 16);
    else if (m_layout.fixedCodes)
        std::copy_n(m_layout.fixedCodes, rows, codes);
    const int FacIndex = station ? station->FacIndex : 0;
    const QString label = LoadResString(RegistryIds::kStrChannelRow);
    list->reserve(rows);
    for (int i = 0; i < rows; ++i) {
        ElementListRow row;
        row.label = label.arg(i + 1, 2, 10, QChar(u'0'));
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
    const int code = row.code;
    if (code >= 101 && code <= 499) {
        CEleProInfo element;
        if (m_lookup->FindBaseElement(code, element))
            SetElementTexts(row, element, element.name);
    } else if (code >= 501) {
        CUserDefEle element;
        if (m_lookup->FindUserElement(code, FacIndex, element))
            SetElementTexts(row, element, element.UserDefName);
    }
}
