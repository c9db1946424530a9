/*
 * Backs the station sheet's elements page, its custom-element dialog and its sensor page, all
 * working on the sheet's in-memory record m_sheet.m_station. Each page fills its own row list from
 * that record and the catalogue, and edits change only those rows. The Keep methods write the rows
 * back into the record's channel codes, ranges or calibrations, and the Save methods then publish
 * the record through the sheet. CustomOk is the one path that stores at once: for a stored station
 * it replaces the user elements in the catalogue and moves the channels to their renumbered codes.
 * User elements of a station are numbered consecutively from CUserDefEle::kFirstCode.
 */
#include "core/registry/ElementPagesModel.h"

#include "core/common/CommonIds.h"
#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/RegistryIds.h"
#include "core/registry/StationSheetHost.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// 100 marks a channel with no element; 110 is the base code whose sensor row shows a water-adding
// button instead of an offset.
constexpr int kNoElement = 100;
constexpr int kFirstBase = 101;
constexpr int kEvaporation = 110;

} // namespace

ElementPagesModel::ElementPagesModel(StationSheetModel& sheet)
    : m_sheet(sheet)
{
}

int ElementPagesModel::FacIndex() const
{
    return m_sheet.m_station.FacIndex;
}

// ===== Elements page

bool ElementPagesModel::ShowCustomButton() const
{
    // Only device types 2, 8 and 9 show the custom-element button.
    const int type = m_sheet.m_station.FacType;
    return type == 2 || type == 8 || type == 9;
}

bool ElementPagesModel::FillElements()
{
    QList<ElementListRow> rows;
    // When the host cannot build the rows, the page keeps its previous rows and stays unfilled if
    // it was.
    if (!m_sheet.Host().FillElementList(m_sheet.m_station, rows))
        return false;
    // The catalogue knows the user elements of stored stations only.
    if (m_sheet.m_bNewStation) {
        CUserDefEle user;
        for (ElementListRow& row : rows) {
            // A new station's user-element rows get their texts from the sheet's own lookup, by
            // code.
            if (row.code >= CUserDefEle::kFirstCode && m_sheet.FindUserElement(row.code, user))
                SetElementTexts(row, user, user.UserDefName);
        }
    }
    m_elementRows = rows;
    m_elementsFilled = true;
    return true;
}

QStringList ElementPagesModel::ElementChoices() const
{
    // The leading empty entry lets the operator choose no element; base names follow in code
    // order, then user names in code order.
    QStringList entries{QString()};
    entries << BaseChoices();
    CUserDefEle user;
    const int userCount = m_sheet.UserElementCount();
    // Scans codes kFirstCode … kFirstCode + count − 1; e.g. 3 user elements give codes kFirstCode
    // to kFirstCode + 2.
    for (int code = CUserDefEle::kFirstCode; code < CUserDefEle::kFirstCode + userCount; ++code) {
        if (m_sheet.FindUserElement(code, user))
            entries << user.UserDefName;
    }
    return entries;
}

bool ElementPagesModel::ElementEditEnd(int row, int column, const QString& name)
{
    if (row < 0 || row >= m_elementRows.size())
        return false;
    ElementListRow& target = m_elementRows[row];
    // An empty name resets the row to code 100; the channel's stored range changes only when
    // KeepRows runs, which then sets 0 … 100.
    if (name.isEmpty()) {
        target.name.clear();
        target.range.clear();
        target.accuracy.clear();
        target.compensation.clear();
        target.code = kNoElement;
        return true;
    }
    for (int i = 0; i < m_elementRows.size(); ++i) {
        // The duplicate check runs only for edits in column 1; edits from other columns accept a
        // name already used.
        if (i != row && column == 1 && m_elementRows[i].name == name) {
            ShowMessage(LoadResString(RegistryIds::kStrSameElement), LoadResString(CommonIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    const ElementCatalogue& catalogue = m_sheet.Host().Catalogue();
    const int baseCount = int(catalogue.BaseElements().size());
    const int userCount = m_sheet.UserElementCount();
    CEleProInfo base;
    CUserDefEle user;
    // Base and user codes are walked together by k up to the longer list; at each k the base
    // element is tried before the user element, and the first match of either ends the search.
    for (int k = 0; k < baseCount || k < userCount; ++k) {
        const CEleProInfo* found = nullptr;
        QString foundName;
        int code = 0;
        if (k < baseCount && catalogue.FindBaseElement(kFirstBase + k, base) && base.name == name) {
            found = &base;
            foundName = base.name;
            code = kFirstBase + k;
        } else if (k < userCount && m_sheet.FindUserElement(CUserDefEle::kFirstCode + k, user)
                   && user.UserDefName == name) {
            found = &user;
            foundName = user.UserDefName;
            code = CUserDefEle::kFirstCode + k;
        }
        if (found) {
            SetElementTexts(target, *found, foundName);
            target.code = code;
            // Only the first 16 rows correspond to channels with stored ranges.
            if (row < 16) {
                m_sheet.m_station.rangeMin[row] = found->min;
                m_sheet.m_station.rangeMax[row] = found->max;
            }
            return true;
        }
    }
    // A name matching no element changes only the text; the row's code and other columns stay as
    // they were.
    target.name = name;
    return true;
}

void ElementPagesModel::KeepElements()
{
    // Nothing is kept before the page was filled, so an unvisited page leaves the channel codes
    // alone.
    if (m_elementsFilled)
        KeepRows(false);
}

void ElementPagesModel::KeepRows(bool clearOthers)
{
    const ElementCatalogue& catalogue = m_sheet.Host().Catalogue();
    CStationRecord& station = m_sheet.m_station;
    int codes[16];
    station.GetChannelElements(codes, 16);
    for (int i = 0; i < 16; ++i) {
        // A channel the type has no row for is not this page's to change.
        if (i >= m_elementRows.size() && !clearOthers)
            continue;
        // Rows beyond the list are reached only with clearOthers and become 100.
        codes[i] = i < m_elementRows.size() ? m_elementRows[i].code : kNoElement;
        CEleProInfo base;
        CUserDefEle user;
        const CEleProInfo* element = nullptr;
        // The channel's range follows its element, e.g. min -40 and max 60; when no element is
        // found the range resets to 0 … 100.
        if (codes[i] >= kFirstBase && codes[i] <= 500 && catalogue.FindBaseElement(codes[i], base))
            element = &base;
        else if (codes[i] > 500 && m_sheet.FindUserElement(codes[i], user))
            element = &user;
        station.rangeMin[i] = element ? element->min : 0.0;
        station.rangeMax[i] = element ? element->max : 100.0;
    }
    station.SetChannelElements(codes);
}

void ElementPagesModel::KeepDevice(const StationSheetModel::DeviceInput& input)
{
    const int type = m_sheet.m_station.FacType;
    m_sheet.KeepDevice(input);
    // Only a change of device type rebuilds the element rows, detected by comparing the type
    // before and after KeepDevice.
    if (m_sheet.m_station.FacType != type)
        FollowType();
}

ElementPagesModel::SheetField ElementPagesModel::SaveDevice(const StationSheetModel::DeviceInput& input)
{
    KeepDevice(input);
    // KeepDevice runs first so a type change has already moved the channels when the sheet
    // publishes.
    return m_sheet.PublishKept();
}

void ElementPagesModel::FollowType()
{
    // The channels take the elements a station of the new type starts with;
    // a type that fixes none keeps the station's own on the rows it has.
    QList<ElementListRow> rows;
    if (!m_sheet.Host().TypeElementList(m_sheet.m_station.FacType, rows))
        return;
    // A type fixes elements when any of its rows has a code other than 100.
    const bool fixes = std::any_of(rows.cbegin(), rows.cend(), [](const ElementListRow& row) {
        return row.code != kNoElement;
    });
    if (fixes) {
        m_elementRows = rows;
        m_elementsFilled = true;
    } else if (!FillElements()) {
        return;
    }
    // clearOthers: channels beyond the new type's rows are reset to 100 with range 0 … 100, so no
    // element of the old type remains on them.
    KeepRows(true);
}

ElementPagesModel::SheetField ElementPagesModel::SaveElements()
{
    KeepElements();
    const SheetField field = m_sheet.PublishKept();
    // A field other than None is returned at once, without the save messages below.
    if (field != SheetField::None)
        return field;
    // Channels that carry no element store nothing but missing values: the
    // operator must hear where to choose them.
    int codes[16];
    m_sheet.m_station.GetChannelElements(codes, 16);
    // The warning appears only when the page has rows and none of the 16 channels carries a base
    // or user code; otherwise the save-finished message is shown.
    const bool noElement = !m_elementRows.isEmpty()
        && std::none_of(std::begin(codes), std::end(codes),
                        [](int code) {
                            return (code >= kFirstBase && code <= 499) || code >= CUserDefEle::kFirstCode;
                        });
    ShowMessage(noElement ? LoadResString(RegistryIds::kStrNoElement).arg(LoadResString(RegistryIds::kStrElementsPage)) : LoadResString(RegistryIds::kStrSaveFinished),
                QString(), MB_OK);
    return SheetField::None;
}

// ===== Custom-element dialog

void ElementPagesModel::LoadCustom()
{
    // Rebuilt from the sheet's user elements each time, discarding any unsaved dialog edits.
    m_customRows.clear();
    const int userCount = m_sheet.UserElementCount();
    CUserDefEle user;
    for (int code = CUserDefEle::kFirstCode; code < CUserDefEle::kFirstCode + userCount; ++code) {
        if (m_sheet.FindUserElement(code, user))
            m_customRows.append({user.UserDefName, user.name, user.code, code});
    }
}

QStringList ElementPagesModel::BaseChoices() const
{
    const ElementCatalogue& catalogue = m_sheet.Host().Catalogue();
    QStringList entries;
    const int baseCount = int(catalogue.BaseElements().size());
    CEleProInfo base;
    for (int code = kFirstBase; code < kFirstBase + baseCount; ++code) {
        if (catalogue.FindBaseElement(code, base))
            entries << base.name;
    }
    return entries;
}

void ElementPagesModel::CustomEditEnd(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_customRows.size())
        return;
    CustomRow& target = m_customRows[row];
    // An empty text in either column clears the parent; in column 0 it also empties the name.
    if (column == 0)
        target.name = text;
    if (text.isEmpty()) {
        target.parentName.clear();
        target.parentCode = kNoElement;
        return;
    }
    const ElementCatalogue& catalogue = m_sheet.Host().Catalogue();
    const int baseCount = int(catalogue.BaseElements().size());
    CEleProInfo base;
    // The text is matched against base element names; a match sets both parent name and parent
    // code.
    for (int code = kFirstBase; code < kFirstBase + baseCount; ++code) {
        if (catalogue.FindBaseElement(code, base) && base.name == text) {
            target.parentName = base.name;
            target.parentCode = code;
            return;
        }
    }
    // In column 1 an unknown name is shown as typed but the parent code stays, so CustomAttributes
    // still shows the earlier parent.
    if (column == 1)
        target.parentName = text;
}

void ElementPagesModel::AddCustom()
{
    // New rows are named by list length, e.g. with three rows "user4", have no parent (100) and
    // oldCode 0, which marks them as new in CustomOk.
    m_customRows.append({u"user%1"_s.arg(m_customRows.size() + 1), QString(), kNoElement, 0});
}

void ElementPagesModel::DeleteCustom(int row)
{
    if (row >= 0 && row < m_customRows.size())
        m_customRows.removeAt(row);
}

QList<QPair<QString, QString>> ElementPagesModel::CustomAttributes(int row) const
{
    CEleProInfo base;
    // Empty for an invalid row or for one whose parent code is not a loaded base element.
    if (row < 0 || row >= m_customRows.size()
        || !m_sheet.Host().Catalogue().FindBaseElement(m_customRows[row].parentCode, base))
        return {};
    return {{LoadResString(RegistryIds::kStrElementUnit), base.unit},
            {LoadResString(RegistryIds::kStrLowerRange), FormatG(base.min)},
            {LoadResString(RegistryIds::kStrUpperRange), FormatG(base.max)},
            {LoadResString(RegistryIds::kStrPrecision), base.prec}};
}

bool ElementPagesModel::CustomOk()
{
    for (const CustomRow& row : m_customRows) {
        // A named row without parent is refused before anything changes; a row with neither name
        // nor parent passes here.
        if (!row.name.isEmpty() && row.parentName.isEmpty()) {
            ShowMessage(LoadResString(RegistryIds::kStrNotEmpty), LoadResString(CommonIds::kStrPrompt), MB_OK);
            return false;
        }
    }
    StationSheetHost& host = m_sheet.Host();
    const int station = FacIndex();
    QList<CUserDefEle> elements;
    QHash<int, int> newCodes;
    CEleProInfo base;
    for (const CustomRow& row : m_customRows) {
        // Rows whose parent is not a loaded base element are dropped, and take no code.
        if (!host.Catalogue().FindBaseElement(row.parentCode, base))
            continue;
        CUserDefEle element;
        static_cast<CEleProInfo&>(element) = base;
        element.FacIndex = station;
        // Codes are reassigned in row order, closing the gaps of deleted rows: rows for old codes
        // kFirstCode and kFirstCode + 2 become kFirstCode and kFirstCode + 1.
        element.UserEle = CUserDefEle::kFirstCode + int(elements.size());
        element.UserDefName = row.name;
        // Only rows that had a code get a mapping, so a deleted element's old code maps to
        // nothing.
        if (row.oldCode > 0)
            newCodes.insert(row.oldCode, element.UserEle);
        elements.append(element);
    }
    // Every channel follows its element to its new code; a channel whose
    // element went carries none, rather than the element that took its code.
    auto remap = [&newCodes](CStationRecord& record) {
        int codes[16];
        record.GetChannelElements(codes, 16);
        for (int& code : codes) {
            // Base codes and 100 are left as they are; only user codes are remapped.
            if (code >= CUserDefEle::kFirstCode)
                code = newCodes.value(code, kNoElement);
        }
        record.SetChannelElements(codes);
    };
    // The channels chosen on the page so far move with their elements.
    KeepElements();
    if (m_sheet.m_bNewStation) {
        // The station's first publication stores them with it.
        m_sheet.SetNewUserElements(elements);
        // A new station's elements are not written to the catalogue here; only the sheet's record
        // is remapped.
        remap(m_sheet.m_station);
        return true;
    }
    CStationRecord stored;
    // A station missing from the list ends the dialog as accepted with nothing stored.
    if (!host.Stations().GetDeviceByIndex(station, stored))
        return true;
    // The stored record's channels are remapped first; its ResCmd goes into the replace unchanged.
    remap(stored);
    // If the replace fails the sheet's record is not remapped, so it still matches the unchanged
    // stored elements.
    if (!host.Catalogue().ReplaceUserDefEle(station, elements, stored.ResCmd))
        return false;
    remap(m_sheet.m_station);
    // The stored record, with its channels on the new codes, is handed to the host's
    // UpdateStation.
    host.UpdateStation(station, stored, true);
    // When the edited station is the current one, its current copy takes the stored ResCmd.
    if (host.CurStation().FacIndex == station) {
        CStationRecord current = host.CurStation();
        current.ResCmd = stored.ResCmd;
        host.SetCurStation(current);
    }
    return true;
}

// ===== Sensor page

void ElementPagesModel::FillSensors()
{
    m_sensorRows.clear();
    const ElementCatalogue& catalogue = m_sheet.Host().Catalogue();
    int codes[16];
    double offsets[16];
    m_sheet.m_station.GetChannelElements(codes, 16);
    m_sheet.m_station.GetCalibrations(offsets, 16);
    // Channels are numbered from 1 in the rows; only channels with a known base or user element
    // get a row, so row i need not be channel i + 1.
    for (int c = 1; c <= 16; ++c) {
        const int e = codes[c - 1];
        SensorRow row;
        CEleProInfo base;
        CUserDefEle user;
        if (e >= kFirstBase && e <= 499 && catalogue.FindBaseElement(e, base)) {
            row = {c, e, e, base.name, FormatG(offsets[c - 1]), base.unit, false};
        } else if (e >= CUserDefEle::kFirstCode && m_sheet.FindUserElement(e, user)) {
            // baseCode holds the parent's base code, so a user element derived from 110 also gets
            // the water button.
            row = {c, e, user.code, user.UserDefName, FormatG(offsets[c - 1]), user.unit, false};
        } else {
            continue;
        }
        // The evaporation row shows a prompt instead of an offset, and KeepSensors stores 0 for
        // it.
        if (row.baseCode == kEvaporation) {
            row.button = true;
            row.value = LoadResString(RegistryIds::kStrClickToAddWater);
        }
        m_sensorRows.append(row);
    }
    m_sensorsFilled = true;
}

bool ElementPagesModel::SensorEditEnd(int row, const QString& text)
{
    if (row < 0 || row >= m_sensorRows.size())
        return false;
    // An empty entry is stored as 0.
    m_sensorRows[row].value = text.isEmpty() ? u"0"_s : text;
    return true;
}

void ElementPagesModel::KeepSensors()
{
    if (!m_sensorsFilled)
        return;
    // A channel without a row was not shown: looking at the page changes nothing of it.
    double offsets[16];
    m_sheet.m_station.GetCalibrations(offsets, 16);
    for (int i = 0; i < m_sensorRows.size() && i < 16; ++i) {
        const SensorRow& row = m_sensorRows[i];
        if (row.channel > 0 && row.channel <= 16)
            offsets[row.channel - 1] = row.button ? 0.0 : LeadingNumber(row.value);
    }
    m_sheet.m_station.SetCalibrations(offsets);
}

ElementPagesModel::SheetField ElementPagesModel::SaveSensors()
{
    KeepSensors();
    // Published like every other page's Save: the frame stores the station,
    // and its current station and views take the new offsets.
    const SheetField field = m_sheet.PublishKept();
    // The save-finished message appears only on success; otherwise the refusing field is returned
    // for the caller.
    if (field == SheetField::None)
        ShowMessage(LoadResString(RegistryIds::kStrSaveFinished), QString(), MB_OK);
    return field;
}
