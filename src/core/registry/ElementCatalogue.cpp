/*
 * Holds the element catalogue: device-type names, channel-kind names and their off/on texts, and
 * base elements, all read from two ini-style files, plus the stations' user elements read from
 * table elepro. InitEleInfo loads the files before elepro because each user element copies the
 * fields of its parent base element, and a row whose parent is missing is skipped. A change of
 * user elements writes the station database first, then the web copy through the station list's
 * CDbOperateEqu, then memory, and increments m_generation. Lookups are linear scans. The channel
 * helpers map a station's 16 channel codes to scales, base codes, decimals and ranges.
 */
#include "core/registry/ElementCatalogue.h"

#include "core/registry/OperateEqu.h"
#include "core/storage/StorageIds.h"

#include "core/common/ProgramFolder.h"
#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Base codes run 101 … 499, at most 399 elements; 100 is the code the channel helpers give for no
// element.
constexpr int kFirstBase = 101;
constexpr int kLastBase = 499;
// Codes above 499 are the stations' own; a larger count in the file names nothing more.
constexpr int kMaxBaseCount = kLastBase - kFirstBase + 1;

bool IsBaseCode(int code)
{
    return code >= kFirstBase && code <= kLastBase;
}

bool IsUserCode(int code)
{
    // User codes start at CUserDefEle::kFirstCode and have no upper bound here.
    return code >= CUserDefEle::kFirstCode;
}

} // namespace

ElementCatalogue::ElementCatalogue(COperateEqu& stations)
    : m_stations(stations)
{
}

void ElementCatalogue::Clear()
{
    m_equTypeNames.clear();
    m_ioTypeNames.clear();
    m_ioStatus.clear();
    m_baseElements.clear();
    m_userElements.clear();
    // Bumping the generation marks caches built from the old lists as stale even though the lists
    // are now empty.
    ++m_generation;
}

void ElementCatalogue::InitEleInfo(const ProgramFolder& folder)
{
    LoadFiles(folder.Path(LoadResString(StorageIds::kStrDeviceTypeFile)),
              folder.Path(LoadResString(StorageIds::kStrElementFile)));
    LoadUserElements();
}

void ElementCatalogue::LoadFiles(const QString& deviceTypeFile, const QString& elementFile)
{
    // One parse per file; the element file has a section per element.
    const IniSnapshot types = IniSnapshot::Load(deviceTypeFile);
    // Names keep file order: entry i of TypeCount lands at index i-1, which GetEquTypeName reads
    // back as type i; a missing entry reads "1".
    m_equTypeNames.clear();
    const int typeCount = types.ReadInt(u"EquType", u"TypeCount", 0);
    for (int i = 1; i <= typeCount; ++i)
        m_equTypeNames.append(types.ReadString(u"EquType", FormatInt(i), u"1"_s));

    m_ioTypeNames.clear();
    m_ioStatus.clear();
    const int kindCount = types.ReadInt(u"IOType", u"TypeCount", 0);
    for (int i = 1; i <= kindCount; ++i) {
        m_ioTypeNames.append(types.ReadString(u"IOType", FormatInt(i), u"1"_s));
        // Each channel kind has its own section named IOStatus plus its number, e.g. kind 2 reads
        // IOStatus2, where key 0 holds the off text and key 1 the on text.
        const QString section = u"IOStatus"_s + FormatInt(i);
        m_ioStatus.append({types.ReadString(section, u"0"), types.ReadString(section, u"1")});
    }

    const IniSnapshot elements = IniSnapshot::Load(elementFile);
    m_baseElements.clear();
    // A count of 500 is cut to 399, so codes stop at 499; a zero or negative count loads no base
    // element at all.
    const int count = std::min(elements.ReadInt(u"BaseEle", u"count", 0), kMaxBaseCount);
    // Sections are read for consecutive codes from 101, so a gap in the file yields an element
    // with empty name and file defaults rather than a skipped code.
    for (int code = kFirstBase; code < kFirstBase + count; ++code) {
        // A missing key takes the file's default, which is not always the
        // element's own default (ratio and wndtype read 0).
        const QString section = FormatInt(code);
        CEleProInfo e;
        e.code = code;
        e.name = elements.ReadString(section, u"name");
        e.unit = elements.ReadString(section, u"unit");
        e.min = LeadingNumber(elements.ReadString(section, u"min", u"0"_s));
        e.max = LeadingNumber(elements.ReadString(section, u"max", u"100"_s));
        e.prec = elements.ReadString(section, u"prec");
        e.dots = LeadingInt(elements.ReadString(section, u"dots", u"0"_s));
        e.ratio = LeadingNumber(elements.ReadString(section, u"ratio", u"0"_s));
        e.offset = LeadingNumber(elements.ReadString(section, u"offset", u"0"_s));
        e.wndtype = LeadingInt(elements.ReadString(section, u"wndtype", u"0"_s));
        e.colorType = LeadingInt(elements.ReadString(section, u"colorType", u"0"_s));
        m_baseElements.append(e);
    }
    // Every reload of the files counts as a change for generation-based caches.
    ++m_generation;
}

void ElementCatalogue::LoadUserElements()
{
    const QString caption = u"CMainFrame::InitEleInfo"_s;
    QSqlQuery q;
    // Without an open station database no user elements are loaded and a message is shown; rows
    // read here are appended to whatever m_userElements already holds.
    if (!m_stationDb || !m_stationDb->IsOpen()) {
        ShowMessage(LoadResString(StorageIds::kStrDbNotOpen), caption, MB_OK);
        return;
    }
    if (!m_stationDb->Prepare(q, u"SELECT FacIndex, UserEle, ParentEle, UserDefName, AdjustValue "
                                  "FROM elepro ORDER BY FacIndex, idm"_s)
        || !m_stationDb->Run(q)) {
        ShowMessage(m_stationDb->LastError(), caption, MB_OK);
        return;
    }
    // A NULL column is read as an empty string, not as the variant's own text.
    auto column = [&q](int i) { return q.isNull(i) ? QString() : q.value(i).toString(); };
    while (q.next()) {
        CUserDefEle e;
        e.FacIndex = LeadingInt(column(0));
        e.UserEle = LeadingInt(column(1));
        // ParentEle becomes code, the base element the user element derives from; UserEle is the
        // user code that channels carry.
        e.code = LeadingInt(column(2));
        e.UserDefName = column(3);
        e.AdjustValue = LeadingNumber(column(4));
        const CEleProInfo* parent = BaseElement(e.code);
        if (!parent)
            continue;   // its row stays in the table
        // Copying the base part replaces name, unit, range, scaling and display with the parent's;
        // FacIndex, UserEle, UserDefName and AdjustValue are not in CEleProInfo and survive.
        static_cast<CEleProInfo&>(e) = *parent;   // name, unit, range, scaling, display
        // With save false nothing is written, since the row already exists; a row whose FacIndex
        // is outside 1 … station count is dropped by AddUserDefEle.
        AddUserDefEle(e, false);
    }
}

const CEleProInfo* ElementCatalogue::BaseElement(int code) const
{
    // The returned pointer points into m_baseElements, so it must not be kept across a reload or
    // Clear.
    for (const CEleProInfo& e : m_baseElements) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

const CUserDefEle* ElementCatalogue::UserElement(int code, int FacIndex) const
{
    for (const CUserDefEle& e : m_userElements) {
        // Both station and code must match, because every station numbers its user elements from
        // the same first code.
        if (e.FacIndex == FacIndex && e.UserEle == code)
            return &e;
    }
    return nullptr;
}

const CEleProInfo* ElementCatalogue::ChannelElement(int code, int FacIndex) const
{
    // E.g. code 205 gives a base element if loaded, code 100 or below gives null.
    if (IsBaseCode(code))
        return BaseElement(code);
    if (IsUserCode(code))
        return UserElement(code, FacIndex);
    return nullptr;
}

bool ElementCatalogue::FindBaseElement(int code, CEleProInfo& out) const
{
    const CEleProInfo* e = BaseElement(code);
    if (!e)
        return false;
    out = *e;
    return true;
}

bool ElementCatalogue::FindUserElement(int code, int FacIndex, CUserDefEle& out) const
{
    const CUserDefEle* e = UserElement(code, FacIndex);
    if (!e)
        return false;
    out = *e;
    return true;
}

int ElementCatalogue::CountUserDefEle(int FacIndex) const
{
    int n = 0;
    for (const CUserDefEle& e : m_userElements) {
        if (e.FacIndex == FacIndex)
            ++n;
    }
    return n;
}

bool ElementCatalogue::AddUserDefEle(CUserDefEle& element, bool save)
{
    // FacIndex must lie in 1 … station count; otherwise false is returned silently, with nothing
    // stored or added.
    if (element.FacIndex < 1 || element.FacIndex > m_stations.count())
        return false;
    if (save) {
        const QString caption = u"CMainFrame::AddUserDefEle"_s;
        if (!m_stationDb || !m_stationDb->IsOpen()) {
            ShowMessage(LoadResString(StorageIds::kStrDbNotOpen), caption, MB_OK);
            return false;
        }
        // The station database is written first; ord and tmp are bound as the text NoUse.
        if (!m_stationDb->Exec(u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, "
                                "AdjustValue, ord, tmp) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                {element.FacIndex, element.UserEle, element.code, element.UserDefName,
                                 FormatG(element.AdjustValue), u"NoUse"_s, u"NoUse"_s})) {
            ShowMessage(m_stationDb->LastError(), caption, MB_OK);
            return false;
        }
        // The web copy's result is ignored, so memory follows the station database even when
        // ele.db was not written.
        m_stations.Db().AddUserDefEle(element);   // reports its own failure
    }
    // No check for an element with the same station and user code; UserElement would then find the
    // earlier one.
    m_userElements.append(element);
    ++m_generation;
    return true;
}

bool ElementCatalogue::DelAllUserDefEle(int FacIndex)
{
    const QString caption = u"CMainFrame::DelAllUserDefEle"_s;
    if (!m_stationDb || !m_stationDb->IsOpen()) {
        ShowMessage(LoadResString(StorageIds::kStrDbNotOpen), caption, MB_OK);
        return false;
    }
    // When the station database refuses the delete, neither the web copy nor memory is touched.
    if (!m_stationDb->Exec(u"DELETE FROM elepro WHERE FacIndex = ?"_s, {FacIndex})) {
        ShowMessage(m_stationDb->LastError(), caption, MB_OK);
        return false;
    }
    m_stations.Db().DelAllUserDefEle(FacIndex);   // reports its own failure
    m_userElements.removeIf([FacIndex](const CUserDefEle& e) { return e.FacIndex == FacIndex; });
    ++m_generation;
    return true;
}

bool ElementCatalogue::ReplaceUserDefEle(int FacIndex, const QList<CUserDefEle>& elements, const QString& resCmd)
{
    const QString caption = u"CMainFrame::AddUserDefEle"_s;
    // The range check is silent: false without a message.
    if (FacIndex < 1 || FacIndex > m_stations.count())
        return false;
    if (!m_stationDb || !m_stationDb->IsOpen()) {
        ShowMessage(LoadResString(StorageIds::kStrDbNotOpen), caption, MB_OK);
        return false;
    }
    QList<QPair<QString, QVariantList>> statements;
    // The delete, one insert per element and the ResCmd update form one list; e.g. 3 elements give
    // 5 statements in a single transaction.
    statements.append({u"DELETE FROM elepro WHERE FacIndex = ?"_s, {FacIndex}});
    for (const CUserDefEle& e : elements) {
        // Each insert binds the FacIndex argument, not the element's own, so elements built with
        // another station number still land under this station.
        statements.append({u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                           {FacIndex, e.UserEle, e.code, e.UserDefName, FormatG(e.AdjustValue), u"NoUse"_s,
                            u"NoUse"_s}});
    }
    statements.append({u"UPDATE equ SET ResCmd = ? WHERE FacIndex = ?"_s, {resCmd, FacIndex}});
    if (!m_stationDb->ExecInTransaction(statements)) {
        ShowMessage(m_stationDb->LastError(), caption, MB_OK);
        return false;
    }
    // After the commit the web copy is rebuilt the same way, delete then one insert per element,
    // and memory ends with exactly the given elements for this station.
    m_stations.Db().DelAllUserDefEle(FacIndex);   // the web copy reports its own failure
    m_userElements.removeIf([FacIndex](const CUserDefEle& e) { return e.FacIndex == FacIndex; });
    // Taken by value so FacIndex can be set to the station before storing.
    for (CUserDefEle e : elements) {
        e.FacIndex = FacIndex;
        m_stations.Db().AddUserDefEle(e);
        m_userElements.append(e);
    }
    ++m_generation;
    return true;
}

void ElementCatalogue::StationRemoved(int FacIndex)
{
    // The removed station's elements go first, then every higher index drops by one: removing
    // station 2 of 4 turns the elements of 3 and 4 into those of 2 and 3.
    m_userElements.removeIf([FacIndex](const CUserDefEle& e) { return e.FacIndex == FacIndex; });
    for (CUserDefEle& e : m_userElements) {
        if (e.FacIndex > FacIndex)
            --e.FacIndex;
    }
    ++m_generation;
}

QString ElementCatalogue::GetEquTypeName(int type) const
{
    // Types are 1-based; 0 or a number beyond the list gives an empty string.
    return type >= 1 && type <= m_equTypeNames.size() ? m_equTypeNames[type - 1] : QString();
}

QString ElementCatalogue::GetIOTypeName(int kind) const
{
    return kind >= 1 && kind <= m_ioTypeNames.size() ? m_ioTypeNames[kind - 1] : QString();
}

QString ElementCatalogue::GetIOStatusText(int kind, bool on) const
{
    if (kind < 1 || kind > m_ioStatus.size())
        return {};
    const auto& texts = m_ioStatus[kind - 1];
    // on picks key 1's text, off key 0's.
    return on ? texts.second : texts.first;
}

void ElementCatalogue::GetElementScale(int code, int FacIndex, double& ratio, double& offset) const
{
    // The defaults ratio 1 and offset 0 remain when the station does not exist.
    ratio = 1.0;
    offset = 0.0;
    const CStationRecord* station = m_stations.Station(FacIndex);
    if (!station)
        return;
    // The offset is the calibration of the first channel carrying the code, so a code on two
    // channels uses the earlier channel's value.
    int codes[16];
    double calibrations[16];
    station->GetChannelElements(codes, 16);
    station->GetCalibrations(calibrations, 16);
    for (int i = 0; i < 16; ++i) {
        if (codes[i] == code) {
            offset = calibrations[i];
            break;
        }
    }
    // The element's ratio replaces 1 and its offset is added: calibration 0.5 and element offset
    // 1.2 give offset 1.7; an unknown element keeps ratio 1 and the calibration alone.
    if (const CEleProInfo* e = ChannelElement(code, FacIndex)) {
        ratio = e->ratio;
        offset += e->offset;
    }
}

void ElementCatalogue::MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const
{
    // Base codes pass through, a user code becomes its parent's base code, e.g. a user element
    // derived from 205 gives 205; anything unknown becomes 100.
    for (int i = 0; i < 16; ++i) {
        const int code = codes[i];
        if (IsBaseCode(code)) {
            out[i] = code;
        } else if (IsUserCode(code)) {
            const CUserDefEle* e = UserElement(code, FacIndex);
            out[i] = e ? e->code : 100;
        } else {
            out[i] = 100;
        }
    }
}

void ElementCatalogue::GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const
{
    for (int i = 0; i < 16; ++i) {
        const CEleProInfo* e = ChannelElement(codes[i], FacIndex);
        // A channel without a known element gets 0 decimals.
        out[i] = e ? e->dots : 0;
    }
}

void ElementCatalogue::FillStationElementRanges()
{
    // Every stored station is rewritten through SetChannelRanges, even when no range changes.
    for (int n = 1; n <= m_stations.count(); ++n) {
        const CStationRecord* station = m_stations.Station(n);
        int codes[16];
        station->GetChannelElements(codes, 16);
        double rangeMin[16];
        double rangeMax[16];
        for (int i = 0; i < 16; ++i) {
            rangeMin[i] = station->rangeMin[size_t(i)];
            rangeMax[i] = station->rangeMax[size_t(i)];
            // A channel with a known element takes the element's range; one without keeps the
            // station's stored range.
            if (const CEleProInfo* e = ChannelElement(codes[i], n)) {
                rangeMin[i] = e->min;
                rangeMax[i] = e->max;
            }
        }
        m_stations.SetChannelRanges(n, rangeMin, rangeMax);
    }
}
