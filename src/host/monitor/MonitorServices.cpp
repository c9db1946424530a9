/*
 * Builds the live monitoring services and wires them together. The record intake gets the SMS
 * sender, the alarm episodes, the pop-ups, the sound, the databases, the XML output and the frame
 * forwarder, and is then handed to the station communications. The episodes, the SMS service and
 * the pop-ups are registered as station number keepers. The destructor takes the intake off the
 * communications and clears each pointer that was handed out.
 */
#include "host/monitor/MonitorServices.h"

#include "host/monitor/AlarmPopupTable.h"
#include "host/monitor/QtSoundService.h"
#include "host/monitor/SetSmsDlg.h"
#include "host/monitor/XmlOutDlg.h"

#include "core/acquisition/StationComms.h"
#include "core/common/ProgramConfig.h"
#include "core/common/Session.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/monitor/SmsService.h"
#include "core/monitor/SmsSettings.h"
#include "core/registry/StationRegistry.h"
#include "core/shell/ShellFrameState.h"

MonitorServices::MonitorServices(StationRegistry& registry, FrameStatus& status, StationComms& comms,
                                 const DbConnectionSettings& dataDb, ShellFrameState& shell,
                                 const ProgramFolder& folder, CLogFile& log, QWidget* mainWindow)
    : m_folder(folder), m_shell(shell), m_comms(comms),
      m_sound(std::make_unique<QtSoundService>(log)),
      m_popups(std::make_unique<AlarmPopupTable>(mainWindow)),
      m_intake(std::make_unique<RealtimeIntake>(registry, status, folder, log)),
      m_sms(std::make_unique<SmsService>(folder, log, Session::Current().language)),
      m_episodes(std::make_unique<AlarmEpisodes>(AlarmEpisodes::DefaultPath(folder), AlarmEpisodes::Clock(), &log,
                                                 Session::Current().language))
{
    // Quietly here: the settings window reports a missing library when it opens.
    m_sms->LoadLibrary();
    m_sms->LoadSettings(SmsIni::Path(folder));
    m_intake->SetSmsSender(m_sms.get());
    m_sms->Serve(m_episodes.get());
    m_intake->SetAlarmEpisodes(m_episodes.get());
    // One Registration per keeper, owned by m_numberKeepers; each registration is held for as long
    // as that member lives.
    for (StationNumberKeeper* keeper : std::initializer_list<StationNumberKeeper*>{m_episodes.get(), m_sms.get(), m_popups.get()})
        m_numberKeepers.push_back(std::make_unique<StationNumberKeepers::Registration>(registry.NumberKeepers(), *keeper));
    // The "X" of a pop-up acknowledges its alarm; the sound stops with the
    // last alarm that asked for it.
    m_popups->onClosedByOperator = [this](int FacIndex, int channel) {
        m_episodes->Acknowledge(FacIndex, channel);
        if (!m_episodes->AnyUnacknowledgedSound())
            m_sound->StopAll();
    };
    IntakeWriter::Bounds bounds;
    // Widened to qint64 before the shift: 64 MB gives 67108864 bytes, and a setting of 2048 or
    // more would overflow a 32-bit int.
    bounds.spoolBytes = qint64(ProgramConfig(folder).DbSpoolMB()) << 20;
    m_intake->SetBounds(bounds);
    m_intake->SetDBConn(dataDb);
    m_intake->SetWebDBConn(RealtimeIntake::WebDataDbSettings(folder));
    m_intake->SetAlarmPopups(m_popups.get());
    m_intake->SetSoundService(m_sound.get());
    m_intake->SetXmlOutput(shell.OpenXml(), shell.XmlDir());
    m_intake->SetForwarder(
        [&shell](const COneData& record, int FacIndex) { shell.ForwardRecordFrame(record, FacIndex); });
    // Handed over last, once the intake is fully set up.
    comms.SetRecordIntake(m_intake.get());
}

MonitorServices::~MonitorServices()
{
    // The intake is removed from the communications only while it is still theirs, so an intake
    // set there later stays in place.
    if (m_comms.GetRecordIntake() == m_intake.get())
        m_comms.SetRecordIntake(nullptr);
    m_intake->SetAlarmPopups(nullptr);
    m_intake->SetSoundService(nullptr);
    m_intake->SetSmsSender(nullptr);
    m_intake->SetAlarmEpisodes(nullptr);
    m_popups->onClosedByOperator = nullptr;
    m_sms->Serve(nullptr);
    m_sms->disconnect(this);
    // The QPointer is null when the dialog is already gone, for example with its parent frame;
    // deleting null does nothing.
    delete m_smsDialog;
}

SoundService& MonitorServices::Sound()
{
    return *m_sound;
}

void MonitorServices::OnXmlOut(QWidget* parent)
{
    CXmlOutDlg dlg(m_folder, parent);
    // On apply, the shell's setting and the running intake change together.
    dlg.onApply = [this](bool on, const QString& path) {
        m_shell.SetXmlOutput(on, path);
        m_intake->SetXmlOutput(on, path);
    };
    dlg.exec();
}

void MonitorServices::OnSmsSettings(QWidget* frame)
{
    // Made once; if its parent frame has destroyed it, the QPointer is null and a new one is made.
    if (!m_smsDialog)
        m_smsDialog = new CSetSmsDlg(*m_sms, SmsIni::Path(m_folder), frame);
    m_smsDialog->show();
    m_smsDialog->raise();
    m_smsDialog->activateWindow();
}

CSetSmsDlg* MonitorServices::SmsDialog() const
{
    return m_smsDialog;
}
