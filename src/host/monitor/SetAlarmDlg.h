#pragma once

#include "host/shell/StationPage.h"

#include "core/common/ProgramFolder.h"
#include "core/monitor/AlarmSettings.h"

#include <QDialog>

class CMyDrawMenu;
class COffice2003Button;
class CStationRecord;
class FrameStatus;
class StationStore;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class SoundService;

// The alarm settings of the current station's channels: the watched channels
// in a list, the others in a menu, and one channel's limits, switches,
// duration and the station's sound file. Modeless, made once and then only
// shown and hidden; what it shows is bound to the station it was shown for,
// and a change of station reloads it. GUI thread.
class CSetAlarmDlg : public QDialog, public StationPage
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_LIST = 1007,
        IDC_ADD = 1066,
        IDC_DELETE = 1091,
        IDC_UPPER_LABEL = 1092,
        IDC_UPPER = 1044,
        IDC_UPPER_UNIT = 1094,
        IDC_LOWER_LABEL = 1093,
        IDC_LOWER = 1043,
        IDC_LOWER_UNIT = 1095,
        IDC_ENABLED = 1096,
        IDC_SOUND = 1086,
        IDC_DURATION = 1023,
        IDC_WAV = 1088,
        IDC_BROWSE = 1089,
        IDC_AUDITION = 1194,
        IDC_STOP = 1195,
        IDC_SAVE = 1,
        IDC_CANCEL = 2,
    };
    static constexpr int kFirstMenuCommand = 65000;   // + channel number

    // The test sound's relative path names a file of the folder.
    CSetAlarmDlg(StationStore& stations, FrameStatus& status, SoundService* sound, const ProgramFolder& folder,
                 QWidget* parent = nullptr);
    ~CSetAlarmDlg() override;

    // Reads the current station's channels and settings anew.
    void LoadStation();
    // --- StationPage: a change of the station list or selection reloads the
    // current station (what was loaded is never saved onto another).
    void OnStationChanged(const CStationRecord& record, int code) override;
    void LayoutControls(int, int) override {}
    // The station the shown settings belong to.
    int BoundStation() const { return m_settings.FacIndex(); }

    // The menu of channels that are not watched (command 65000 + channel).
    QMenu* ChannelMenu() const { return m_menu; }
    // A command of that menu.
    void OnMenuCommand(int id);
    void OnAdd();
    void OnDelete();
    void OnSave();
    void OnSelectionChanged();
    // An edit of a field of the shown channel: Save may store it.
    void OnEdited();

    QWidget* Control(int id) const;
    QListWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    QLayout* ListColumn();
    QGroupBox* ConditionGroup();
    QGroupBox* SettingGroup();
    QLayout* SettingsColumn();
    void ConnectControls();
    void BuildMenu();
    int SelectedChannel() const;
    bool BoundRecord(CStationRecord& out) const;
    bool Store(const CStationRecord& record);
    void OnBrowse();
    void OnAudition();

    StationStore& m_stations;
    FrameStatus& m_status;
    SoundService* m_sound;
    const ProgramFolder m_folder;
    AlarmSettings m_settings;
    // The channel whose setting the fields show (0: none), and the name of
    // the station they belong to (the title's).
    int m_shownChannel = 0;
    QString m_loadedName;
    CMyDrawMenu* m_drawMenu;
    QMenu* m_menu;
    QListWidget* m_list;
    COffice2003Button* m_add;
    COffice2003Button* m_delete;
    QLabel* m_upperLabel;
    QLineEdit* m_upper;
    QLabel* m_upperUnit;
    QLabel* m_lowerLabel;
    QLineEdit* m_lower;
    QLabel* m_lowerUnit;
    QCheckBox* m_enabled;
    QCheckBox* m_soundBox;
    QLineEdit* m_duration;
    QLineEdit* m_wav;
    COffice2003Button* m_browse;
    COffice2003Button* m_audition;
    COffice2003Button* m_stop;
    COffice2003Button* m_save;
    COffice2003Button* m_cancel;
};
