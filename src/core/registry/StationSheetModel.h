#pragma once

#include "core/registry/StationRecord.h"

#include <QList>
#include <QString>

class StationSheetHost;

// The station sheet without its windows: the working record of the sheet, the
// first-save-adds rule, and the checks and stores of the Device page, its two
// setting dialogs and the Communication page. Every check refuses a value
// before anything is stored and shows the field's message. GUI thread only.
class StationSheetModel
{
public:
    explicit StationSheetModel(StationSheetHost& host);

    StationSheetHost& Host() { return m_host; }
    const StationSheetHost& Host() const { return m_host; }

    CStationRecord m_station;
    bool m_bNewStation = false;

    // The sheet edits a copy of the station / a new default station.
    void BeginModify(const CStationRecord& station);
    void BeginAdd();

    // Hands a copy of m_station to the frame: the first call for a new station
    // adds it (numbered count + 1), every later one changes it. Returns the
    // change code.
    int PublishStation();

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

    enum class DeviceField { None, Group, Name, Type, Comm, Address };
    struct DeviceInput
    {
        QString groupText;
        int selectedGroup = -1;   // the combo's selected entry
        QString name;
        int type = 0;             // item data of the selected type, 0 when none
        int comm = 0;             // item data of the selected mode, 0 when none
        QString address;
    };
    // Runs the checks in order; the first that fails shows its message and
    // names its field (members set by earlier checks stay set). On success the
    // record is published; the caller then saves the element page as well.
    DeviceField SaveDevice(const DeviceInput& input);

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
    enum class IoField { None, TimeOut, ReLoad };
    IoField SaveIo(const QString& timeOut, const QString& reload);

    // Texts checked the way the pages type them: digits only, within the range.
    static bool ParseBounded(const QString& text, long long low, long long high, int& out);

private:
    void StoreNow();

    StationSheetHost& m_host;
    QList<GroupEntry> m_groups;
};
