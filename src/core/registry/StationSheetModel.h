#pragma once

#include "core/registry/StationRecord.h"
#include "core/registry/UserDefEle.h"

#include <QList>
#include <QString>

#include <optional>

class StationSheetHost;

// The station sheet without its windows: the working record of the sheet, the
// first-save-adds rule, and the checks and stores of the Device page, its two
// setting dialogs and the Communication page. Every check refuses a value
// before anything is stored and shows the field's message.
//
// A page keeps what it shows when it is left (the Device and Communication
// pages their texts as typed, to be checked; the element pages in the working
// record), and the Save of any page checks and stores all of it, so moving
// between the pages loses nothing and a Save stores what the pages show.
// GUI thread only.
class StationSheetModel
{
public:
    explicit StationSheetModel(StationSheetHost& host);

    // The field a check refused; None when everything was taken.
    enum class SheetField { None, Group, Name, Type, Comm, Address, TimeOut, ReLoad };

    StationSheetHost& Host() { return m_host; }
    const StationSheetHost& Host() const { return m_host; }

    CStationRecord m_station;
    bool m_bNewStation = false;

    // The sheet edits a copy of the station / a new default station.
    void BeginModify(const CStationRecord& station);
    void BeginAdd();

    // Hands a copy of m_station to the frame: the first call for a new station
    // adds it (numbered count + 1) and stores the user elements made for it,
    // every later one changes it. Returns the change code.
    int PublishStation();

    // The station's user elements: those of the catalogue, or, while the
    // station was never published, those made for it in the sheet.
    int UserElementCount() const;
    bool FindUserElement(int code, CUserDefEle& out) const;
    // Codes 501 … in order (an element not found stays default).
    QList<CUserDefEle> UserElements() const;
    // The user elements of a station not yet published (UserEle 501 …).
    void SetNewUserElements(const QList<CUserDefEle>& elements) { m_newUserElements = elements; }

    // --- Device page
    struct GroupEntry
    {
        QString name;
        int id = 0;
    };
    // The groups of the station list in list order (rebuilt at every filling),
    // and the entry the page selects.
    void FillGroups();
    const QList<GroupEntry>& Groups() const { return m_groups; }
    int SelectedGroupRow() const;

    struct DeviceInput
    {
        QString groupText;
        int selectedGroup = -1;   // the combo's selected entry
        QString name;
        int type = 0;             // item data of the selected type, 0 when none
        int comm = 0;             // item data of the selected mode, 0 when none
        QString address;
    };
    // What the page shows, kept as typed; the device type goes into the
    // working record at once, so that the element pages follow it (the
    // sheet's ElementPagesModel::KeepDevice moves the channels with it).
    void KeepDevice(const DeviceInput& input);
    const std::optional<DeviceInput>& KeptDevice() const { return m_keptDevice; }
    // Keeps the input and runs the checks of every page in order; the first
    // that fails shows its message and names its field (members set by
    // earlier checks stay set). On success the record is published; the
    // caller then saves the element page as well.
    SheetField SaveDevice(const DeviceInput& input);

    // --- setting dialogs of the Device page
    struct SerialSettings
    {
        int port = 1;
        int baud = 9600;
        int parity = 0;
        int dataBits = 8;
        int stopIndex = 0;
    };
    SerialSettings SerialFromStation() const;
    // Takes the dialog's values and stores the station at once.
    void ApplySerial(const SerialSettings& settings);

    struct NetworkSettings
    {
        QString ip;
        int port = 0;
        int localPort = 0;
        int kind = 2;
    };
    NetworkSettings NetworkFromStation(int kind) const;
    enum class NetworkField { None, Port, Ip };
    // The check of the network dialog's OK: port 1 … 65535, a dotted IPv4
    // address; shows the field's message.
    static NetworkField CheckNetwork(const QString& portText, const QString& ip, int kind);
    void ApplyNetwork(const NetworkSettings& settings);

    // --- Communication page
    struct IoInput
    {
        QString timeOut;
        QString reload;
    };
    void KeepIo(const QString& timeOut, const QString& reload) { m_keptIo = IoInput{timeOut, reload}; }
    const std::optional<IoInput>& KeptIo() const { return m_keptIo; }
    // Keeps the texts, checks every page, publishes and says so.
    SheetField SaveIo(const QString& timeOut, const QString& reload);

    // --- every Save
    // Checks what the Device and Communication pages keep, in that order, and
    // takes it into the working record; the first refusal shows its message.
    SheetField TakeKept();
    // The end of every page's Save: takes what the pages keep and, when all
    // of it was taken, publishes the working record.
    SheetField PublishKept();
    // What the pages kept gives way to a record loaded from a file.
    void DropKept();

    // Texts checked the way the pages type them: digits only, within the range.
    static bool ParseBounded(const QString& text, long long low, long long high, int& out);

private:
    SheetField ApplyDevice(const DeviceInput& input);
    SheetField ApplyIo(const IoInput& input);
    // The channel settings of the setting dialogs, stored at once; the rest
    // of what the pages show waits for a Save.
    void StoreChannelNow();
    void StoreNewUserElements();

    StationSheetHost& m_host;
    QList<GroupEntry> m_groups;
    std::optional<DeviceInput> m_keptDevice;
    std::optional<IoInput> m_keptIo;
    QList<CUserDefEle> m_newUserElements;
};
