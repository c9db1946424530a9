#pragma once

#include "core/common/ProgramFolder.h"
#include "core/registry/StationNumberKeepers.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class AlarmEpisodes;
class AlarmPopupTable;
class CLogFile;
class CSetSmsDlg;
class FrameStatus;
class SmsService;
class QWidget;
class QtSoundService;
class SoundService;
class RealtimeIntake;
class ShellFrameState;
class StationComms;
class StationRegistry;
struct DbConnectionSettings;

// The live monitoring of the running program: the record intake over the
// registry and the frame status, storing into the data database and handed to
// the station communications, with the alarm pop-ups at the main window's
// corner and the alarm sound. Made by the main window once the stations are
// loaded.
class MonitorServices : public QObject
{
    Q_OBJECT

public:
    MonitorServices(StationRegistry& registry, FrameStatus& status, StationComms& comms,
                    const DbConnectionSettings& dataDb, ShellFrameState& shell, const ProgramFolder& folder,
                    CLogFile& log, QWidget* mainWindow);
    ~MonitorServices() override;

    RealtimeIntake& Intake() { return *m_intake; }
    AlarmPopupTable& PopUps() { return *m_popups; }
    SoundService& Sound();
    // Which alarms have had their message and which the operator acknowledged.
    AlarmEpisodes& Episodes() { return *m_episodes; }

    // The XML output settings, modal; the running intake takes them on OK.
    void OnXmlOut(QWidget* parent);

    // The alarm SMS: loaded at start-up so alarms send without the window; the
    // settings window is made on first use with the frame as parent, then shown.
    SmsService& Sms() { return *m_sms; }
    void OnSmsSettings(QWidget* frame);
    CSetSmsDlg* SmsDialog() const;

private:
    const ProgramFolder m_folder;
    ShellFrameState& m_shell;
    StationComms& m_comms;
    std::unique_ptr<QtSoundService> m_sound;
    std::unique_ptr<AlarmPopupTable> m_popups;
    std::unique_ptr<RealtimeIntake> m_intake;
    std::unique_ptr<SmsService> m_sms;
    std::unique_ptr<AlarmEpisodes> m_episodes;
    QPointer<CSetSmsDlg> m_smsDialog;
    // Last, so that they go first: the episodes, the SMS and the pop-ups
    // follow every station delete while they live.
    std::vector<std::unique_ptr<StationNumberKeepers::Registration>> m_numberKeepers;
};
