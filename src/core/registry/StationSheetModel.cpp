/*
 * Holds the sheet's working CStationRecord and hands it to the host. BeginModify and BeginAdd
 * reset the record, the kept page input and the elements made for a new station. A page's Save
 * goes through PublishKept, which runs ApplyDevice and then ApplyIo through TakeKept, and
 * publishes only when both accept. A new station is added on its first publish and numbered from
 * the host's station count; its sheet-made user elements then go into the catalogue, and the
 * station is published again as a change. The setting dialogs skip this path: they write their
 * channel fields into the working record and at once into the stored station.
 */
#include "core/registry/StationSheetModel.h"

#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/RegistryIds.h"
#include "core/registry/SheetLimits.h"
#include "core/registry/StationSheetHost.h"

using namespace Qt::StringLiterals;

namespace {

// Codes of the frame's station-change message.
constexpr int kStationModify = 0;
constexpr int kStationAdd = 1;

// Shows the resource string in an OK-only box with an empty caption. Each check calls it just
// before it returns the refused field.
void Prompt(int stringId)
{
    ShowMessage(LoadResString(stringId), QString(), MB_OK);
}

} // namespace

// Only a reference to the host is held, so the host must outlive the model.
StationSheetModel::StationSheetModel(StationSheetHost& host)
    : m_host(host)
{
}

void StationSheetModel::BeginModify(const CStationRecord& station)
{
    m_station = station;
    m_bNewStation = false;
    // Clears both kept page inputs and the unsaved elements, so nothing typed for the previous
    // station is checked or stored with this one.
    DropKept();
    m_newUserElements.clear();
}

void StationSheetModel::BeginAdd()
{
    m_station = CStationRecord();
    // The flag stays set until the first PublishStation, and that is what makes that call an add.
    m_bNewStation = true;
    DropKept();
    m_newUserElements.clear();
}

int StationSheetModel::PublishStation()
{
    int code = kStationModify;
    const bool adding = m_bNewStation;
    // For example, with 12 stations the new one gets FacIndex 13 and code kStationAdd. The flag is
    // cleared first, so every later publish is a change.
    if (adding) {
        m_bNewStation = false;
        m_station.FacIndex = m_host.Stations().count() + 1;
        code = kStationAdd;
    }
    const CStationRecord copy = m_station;
    m_host.PublishStation(copy, code);
    // Runs only after the add, because StoreNewUserElements needs the station to be counted in the
    // host's list.
    if (adding)
        StoreNewUserElements();
    return code;
}

void StationSheetModel::StoreNewUserElements()
{
    QList<CUserDefEle> elements;
    // Swapping empties the member, so the elements are stored at most once, even when the store
    // below is skipped.
    elements.swap(m_newUserElements);
    // Only a station that was added can take them.
    if (elements.isEmpty() || m_station.FacIndex > m_host.Stations().count())
        return;
    // Each element takes the index the station was given when it was published.
    for (CUserDefEle& element : elements)
        element.FacIndex = m_station.FacIndex;
    // The views heard of the station before its elements were there.
    if (m_host.Catalogue().ReplaceUserDefEle(m_station.FacIndex, elements, m_station.ResCmd))
        m_host.PublishStation(m_station, kStationModify);
}

int StationSheetModel::UserElementCount() const
{
    // A new station counts the sheet's own list; a stored one counts the catalogue's elements for
    // its FacIndex.
    return m_bNewStation ? int(m_newUserElements.size()) : m_host.Catalogue().CountUserDefEle(m_station.FacIndex);
}

bool StationSheetModel::FindUserElement(int code, CUserDefEle& out) const
{
    if (!m_bNewStation)
        return m_host.Catalogue().FindUserElement(code, m_station.FacIndex, out);
    // Linear search on UserEle; the first match wins.
    for (const CUserDefEle& element : m_newUserElements) {
        if (element.UserEle == code) {
            out = element;
            return true;
        }
    }
    return false;
}

QList<CUserDefEle> StationSheetModel::UserElements() const
{
    QList<CUserDefEle> elements;
    const int count = UserElementCount();
    // A count of 3 gives codes 501, 502 and 503. A code that is not found leaves a default element
    // in its slot, so the list position still follows the code.
    for (int code = CUserDefEle::kFirstCode; code < CUserDefEle::kFirstCode + count; ++code) {
        CUserDefEle element;
        if (!FindUserElement(code, element))
            element = CUserDefEle();
        elements.append(element);
    }
    return elements;
}

void StationSheetModel::StoreChannelNow()
{
    CStationRecord stored;
    // A station not yet published has nothing stored to change.
    if (m_station.FacIndex < 1 || !m_host.Stations().GetDeviceByIndex(m_station.FacIndex, stored))
        return;
    // Only the communication fields are copied onto the stored record, so the other edits in the
    // working record still wait for a Save.
    stored.FacComm = m_station.FacComm;
    stored.CommPort = m_station.CommPort;
    stored.CommSet = m_station.CommSet;
    stored.NetLPort = m_station.NetLPort;
    stored.NetRPort = m_station.NetRPort;
    stored.NetRIP = m_station.NetRIP;
    m_host.UpdateStation(m_station.FacIndex, stored, true);
}

// --- what the pages keep

StationSheetModel::SheetField StationSheetModel::TakeKept()
{
    // A refused input stays kept, so the next Save checks it again; only an accepted input is
    // dropped.
    if (m_keptDevice) {
        const SheetField field = ApplyDevice(*m_keptDevice);
        if (field != SheetField::None)
            return field;
        m_keptDevice.reset();
    }
    if (m_keptIo) {
        const SheetField field = ApplyIo(*m_keptIo);
        if (field != SheetField::None)
            return field;
        m_keptIo.reset();
    }
    return SheetField::None;
}

StationSheetModel::SheetField StationSheetModel::PublishKept()
{
    const SheetField field = TakeKept();
    // Any refusal stops the publish, so a Save never stores a half-checked record.
    if (field == SheetField::None)
        PublishStation();
    return field;
}

void StationSheetModel::DropKept()
{
    m_keptDevice.reset();
    m_keptIo.reset();
}

bool StationSheetModel::ParseBounded(const QString& text, long long low, long long high, int& out)
{
    // Empty text, more than 10 characters and any non-digit are refused, so signs are rejected.
    // Ten digits fit in long long, and the range is checked before narrowing to int. For example,
    // " 0042 " trims to "0042" and gives 42 with low 1 and high 100. On false, out is left
    // unchanged.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 10)
        return false;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const long long value = trimmed.toLongLong();
    if (value < low || value > high)
        return false;
    out = int(value);
    return true;
}

// --- Device page

void StationSheetModel::FillGroups()
{
    // Rebuilt from the host's group ids, each entry paired with the name the host gives for that
    // id.
    m_groups.clear();
    QList<int> ids;
    m_host.Stations().GetGroupIds(ids);
    for (const int id : ids)
        m_groups.append({m_host.Stations().GetGroupName(id), id});
}

int StationSheetModel::SelectedGroupRow() const
{
    // A new station selects the first group, or -1 when there is none. A stored station selects
    // the row whose id equals ord, and -1 when that group is gone.
    if (m_bNewStation)
        return m_groups.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].id == m_station.ord)
            return i;
    }
    return -1;
}

void StationSheetModel::KeepDevice(const DeviceInput& input)
{
    m_keptDevice = input;
    // The type goes into the record before any check, so a type chosen on a page that is later
    // refused still reaches the element pages.
    if (input.type > 0)
        m_station.FacType = input.type;
}

StationSheetModel::SheetField StationSheetModel::SaveDevice(const DeviceInput& input)
{
    KeepDevice(input);
    return PublishKept();
}

StationSheetModel::SheetField StationSheetModel::ApplyDevice(const DeviceInput& input)
{
    if (input.groupText.isEmpty()) {
        Prompt(RegistryIds::kStrSelectGroup);
        return SheetField::Group;
    }
    int entry = -1;
    // The selected row counts only while its name still equals the typed text. Otherwise the first
    // row with that name is used.
    if (input.selectedGroup >= 0 && input.selectedGroup < m_groups.size()
        && m_groups[input.selectedGroup].name == input.groupText) {
        entry = input.selectedGroup;
    } else {
        for (int i = 0; i < m_groups.size() && entry < 0; ++i) {
            if (m_groups[i].name == input.groupText)
                entry = i;
        }
    }
    if (entry >= 0) {
        m_station.ord = m_groups[entry].id;
        m_station.Wele = m_groups[entry].name;
    } else {
        // Unknown text makes a new group. Appending it means a later Save in the same sheet finds
        // it by name instead of asking the host for another id.
        m_station.ord = m_host.GetFreeGroupId();
        m_groups.append({input.groupText, m_station.ord});
        m_station.Wele = input.groupText;
    }

    // The group is already taken at this point, even when a later check refuses.
    m_station.FacName = input.name;
    if (m_station.FacName.isEmpty()) {
        Prompt(RegistryIds::kStrEnterName);
        return SheetField::Name;
    }
    if (input.type <= 0) {
        Prompt(RegistryIds::kStrSelectType);
        return SheetField::Type;
    }
    m_station.FacType = input.type;
    if (input.comm <= 0) {
        Prompt(RegistryIds::kStrSelectComm);
        return SheetField::Comm;
    }
    m_station.FacComm = input.comm;
    int address = 0;
    // The address must be digits only, within the sheet limits.
    if (!ParseBounded(input.address, SheetLimits::kAddressMin, SheetLimits::kAddressMax, address)) {
        Prompt(RegistryIds::kStrSetAddress);
        return SheetField::Address;
    }
    m_station.FacAddress = address;
    return SheetField::None;
}

// --- setting dialogs

StationSheetModel::SerialSettings StationSheetModel::SerialFromStation() const
{
    SerialSettings s;
    s.port = m_station.CommPort;
    // Baud is the leading number of CommSet, or 9600 when CommSet is empty.
    s.baud = m_station.CommSet.isEmpty() ? 9600 : LeadingInt(m_station.CommSet);
    s.parity = m_station.GetParity();
    s.dataBits = m_station.GetDataBits();
    s.stopIndex = m_station.GetStopBits();
    return s;
}

void StationSheetModel::ApplySerial(const SerialSettings& settings)
{
    m_station.CommPort = settings.port;
    m_station.SetBaudRate(settings.baud);
    m_station.SetParity(settings.parity);
    m_station.SetDataBits(settings.dataBits);
    m_station.SetStopBits(settings.stopIndex);
    // Runs after every setter, so the stored station gets the values just set.
    StoreChannelNow();
}

StationSheetModel::NetworkSettings StationSheetModel::NetworkFromStation(int kind) const
{
    // kind comes from the caller, not from the record.
    return {m_station.NetRIP, m_station.NetRPort, m_station.NetLPort, kind};
}

StationSheetModel::NetworkField StationSheetModel::CheckNetwork(const QString& portText, const QString& ip, int kind)
{
    int port = 0;
    if (!ParseBounded(portText, SheetLimits::kPortMin, SheetLimits::kPortMax, port)) {
        Prompt(RegistryIds::kStrPortRange);
        return NetworkField::Port;
    }
    // A server channel listens on every address; its IP is not used.
    if (kind != 3 && kind != 4 && !SheetLimits::IsDottedIpv4(ip)) {
        Prompt(RegistryIds::kStrBadIp);
        return NetworkField::Ip;
    }
    return NetworkField::None;
}

void StationSheetModel::ApplyNetwork(const NetworkSettings& settings)
{
    // The dialog's values replace the channel fields of the working record and are then stored at
    // once.
    m_station.NetLPort = settings.localPort;
    m_station.NetRPort = settings.port;
    m_station.NetRIP = settings.ip;
    StoreChannelNow();
}

// --- Communication page

StationSheetModel::SheetField StationSheetModel::SaveIo(const QString& timeOut, const QString& reload)
{
    KeepIo(timeOut, reload);
    const SheetField field = PublishKept();
    // The finished message appears only when every page accepted and the record was published.
    if (field == SheetField::None)
        Prompt(RegistryIds::kStrSaveFinished);
    return field;
}

StationSheetModel::SheetField StationSheetModel::ApplyIo(const IoInput& input)
{
    int value = 0;
    // Both fields show the same message; the time-out has a lower bound of kTimeOutMin, while
    // reload accepts 0.
    if (!ParseBounded(input.timeOut, SheetLimits::kTimeOutMin, SheetLimits::kSecondsMax, value)) {
        Prompt(RegistryIds::kStrNotEmpty);
        return SheetField::TimeOut;
    }
    m_station.TimeOut = value;
    if (!ParseBounded(input.reload, 0, SheetLimits::kReLoadMax, value)) {
        Prompt(RegistryIds::kStrNotEmpty);
        return SheetField::ReLoad;
    }
    m_station.ReLoad = value;
    return SheetField::None;
}
