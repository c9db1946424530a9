// The frame's station operations: loading, adding, changing and deleting
// stations together with their communication objects.

#include "core/shell/MainFrameState.h"

#include "core/monitor/MonitorIds.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/DeviceType.h"
#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Codes that count as elements: 101 to 499, and 501 upward; 0 to 100 and 500 do not.
bool IsElementCode(int code)
{
    return (code >= 101 && code <= 499) || code >= 501;
}

} // namespace

// Fills in a station's channel elements from its device type's list, but only when none of its 16
// channels holds an element code yet, so elements already chosen are never overwritten. List row i
// goes to channel i; rows past 16 are ignored, and each channel's range comes from its base
// element.
void MainFrameState::TakeDriverElements(CStationRecord& record) const
{
    int codes[16];
    record.GetChannelElements(codes, 16);
    if (std::any_of(std::begin(codes), std::end(codes), IsElementCode))
        return;
    const ICDeviceType* driver = m_comms.SelectDeviceType(record.FacType);
    QList<ElementListRow> rows;
    // Without a driver, or when the list cannot be filled, the record stays as it was.
    if (!driver || !driver->FillElementList(nullptr, &rows))
        return;
    bool taken = false;
    for (int i = 0; i < rows.size() && i < 16; ++i) {
        CEleProInfo element;
        // Rows the user chooses carry no element of the type's own.
        if (rows[i].dropDown || !m_registry.FindBaseElement(rows[i].code, element))
            continue;
        codes[i] = rows[i].code;
        record.rangeMin[i] = element.min;
        record.rangeMax[i] = element.max;
        taken = true;
    }
    // Written back only when at least one row matched.
    if (taken)
        record.SetChannelElements(codes);
}

// Reloads everything from the databases. The station list is cleared and every channel closed
// first, then one communication object is appended for each loaded station, in station order 1 to
// count.
void MainFrameState::InitEquInfo()
{
    m_registry.Stations().Clear();
    CloseAllComm();
    // A restore may have put new files in place.
    m_registry.ConnectEquDb();
    m_registry.LoadStations();
    for (int n = 1; n <= GetStationCount(); ++n)
        m_comms.Append(*m_registry.Stations().Station(n));
}

QString MainFrameState::DeleteRefusalText() const
{
    // With no reason recorded the plain text is used; otherwise the reason fills the placeholder
    // of the longer text.
    return m_deleteWhy.isEmpty() ? LoadResString(HostIds::kStrWaitForDelete)
                                 : LoadResString(HostIds::kStrWaitForDeleteWhy).arg(m_deleteWhy);
}

// Shows the refusal and returns true while a delete is under way; callers acting for the user stop
// on true.
bool MainFrameState::RefusedDuringDelete() const
{
    if (!m_deleteUnderWay)
        return false;
    ShowMessage(DeleteRefusalText(), LoadResString(HostIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
    return true;
}

// Reads the record that a delete leaves behind. A damaged record is logged, and the record (or
// none) is returned as it was loaded.
std::optional<StationRemovalRecord> MainFrameState::FollowUnfinishedDelete()
{
    QString error;
    const ProgramFolder& folder = m_registry.Folder();
    std::optional<StationRemovalRecord> record =
        StationRemovalRecord::Load(StationRemovalRecord::Path(folder), &error);
    if (!error.isEmpty())
        m_log.WriteLog(LoadResString(MonitorIds::kStrDeleteRecordDamaged).arg(StationRemovalRecord::Path(folder), error));
    if (!record || !record->dataCommitted)
        return record;
    // An unknown answer (nullopt) changes nothing; only a definite false removes the station.
    const std::optional<bool> listHasIt =
        StationRemoval::Has(StationRegistry::StationDbSettings(folder), DbKind::Station, record->id);
    // The list was loaded from a station database that has yet to take it.
    if (listHasIt && !*listHasIt) {
        // The station is removed only if the one at that index still carries the recorded name, so
        // a list whose numbers have shifted is left alone.
        const CStationRecord* station = m_registry.Stations().Station(record->FacIndex);
        if (station && station->FacName == record->name)
            StationRemoved(record->FacIndex);
    }
    return record;
}

// byUser marks a station the user adds: only then can a delete under way refuse it, and only then
// is its channel opened and started.
bool MainFrameState::AddStation(CStationRecord& record, bool byUser)
{
    if (byUser && RefusedDuringDelete())
        return false;
    m_registry.ConnectEquDb();
    // Driver elements are taken before Add, so the stored record already carries them.
    TakeDriverElements(record);
    if (!m_registry.Stations().Add(record, byUser))
        return false;
    CCommDlg* dlg = m_comms.Append(record);
    if (byUser) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
    return true;
}

bool MainFrameState::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    if (save && RefusedDuringDelete())
        return false;
    m_registry.ConnectEquDb();
    // Only an index within the station count updates its communication object; the registry gets
    // every call.
    if (FacIndex <= GetStationCount())
        m_comms.Update(FacIndex, record);
    return m_registry.UpdateStation(FacIndex, record, save);
}

StationRemoval::Request MainFrameState::DeleteRequest(int FacIndex, bool deleteOwnRows) const
{
    StationRemoval::Request request;
    request.FacIndex = FacIndex;
    request.count = GetStationCount();
    request.deleteOwnRows = deleteOwnRows;
    // The name stays empty when no station has that index.
    if (const CStationRecord* station = m_registry.Stations().Station(FacIndex))
        request.name = station->FacName;
    return request;
}

bool MainFrameState::StationRemoved(int FacIndex)
{
    // Returns false and changes nothing else when the list does not remove the index.
    if (!m_registry.Stations().Remove(FacIndex))
        return false;
    m_comms.Remove(FacIndex);
    // Everything else that keeps station numbers follows now, before the next
    // reading is checked under the new numbers.
    m_registry.NumberKeepers().StationDeleted(FacIndex);
    return true;
}

// Turns a removal outcome into the text to show. The text is empty for a finished or ended
// removal. A partial, unknown or refused removal names the station and the database ('-' when
// there is none), with the database's error lines beneath, except a refusal made for another,
// which carries no error text.
QString MainFrameState::DeleteOutcomeText(const StationRemoval::Outcome& out)
{
    const QString name = out.request.name;
    const QString where = out.database.isEmpty() ? u"-"_s : out.database;
    // The database's own words go beneath the sentence, each line without the
    // indent the client library gives it (a box shows a tab as a wide gap).
    QStringList lines = out.error.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    // Example: "ERROR: x\n\tDETAIL: y" becomes a blank line followed by "ERROR: x", then "DETAIL:
    // y" on the next line.
    const QString beneath = out.error.isEmpty() ? QString() : u"\n\n"_s + lines.join(u'\n').trimmed();
    switch (out.result) {
    case StationRemoval::Result::Removed:
        if (out.Finished())
            return {};
        return LoadResString(HostIds::kStrDeletePartly).arg(name, where) + beneath;
    case StationRemoval::Result::Ended:
        return {};
    case StationRemoval::Result::Unknown:
        return LoadResString(HostIds::kStrDeleteUnknown).arg(name, where) + beneath;
    case StationRemoval::Result::Refused:
        break;
    }
    if (out.forOther)
        return LoadResString(MonitorIds::kStrDeleteRefusedForOther).arg(name, QString::number(out.waiting), where);
    if (out.waiting > 0)
        return LoadResString(HostIds::kStrDeleteKeptWaiting).arg(name, QString::number(out.waiting), where) + beneath;
    return LoadResString(HostIds::kStrDeleteKeptRefused).arg(name, where) + beneath;
}

// No to the first question cancels; the second question decides whether the station's rows are
// deleted too.
MainFrameState::DeleteAnswer MainFrameState::AskDeleteStation(const CStationRecord& station)
{
    const QString caption = LoadResString(HostIds::kStrPrompt);
    if (ShowMessage(LoadResString(HostIds::kStrDeleteStation).arg(station.FacName), caption, MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return DeleteAnswer::Cancel;
    return ShowMessage(LoadResString(HostIds::kStrDeleteStationData), caption, MB_YESNO | MB_ICONQUESTION) == IDYES
        ? DeleteAnswer::DeleteRows
        : DeleteAnswer::KeepRows;
}
