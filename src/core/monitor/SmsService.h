#pragma once

#include "core/common/ProgramFolder.h"
#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/SmsLibrary.h"
#include "core/monitor/SmsSender.h"
#include "core/monitor/SmsSettings.h"
#include "core/registry/StationNumberKeepers.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class AlarmEpisodes;
class CLogFile;
class SmsModem;

// The alarm SMS of the running program, as the GUI thread sees it: the SMS
// library, loaded at run time, the settings in force, and the hand-over of
// messages to the sender (SmsSender), which owns the queue of waiting
// messages and its file on a thread of its own and calls the library on
// another (SmsModem), so that neither a slow modem nor a large file ever
// holds up the intake. Every call returns at once; the answers come by
// signal. At the start the messages the last run left wait again (Kept), a
// file that cannot be read whole kept aside. Before a send the modem is
// opened on the stored port unless the operator closed it; while the
// operator has it closed nothing is tried until Connect. The waiting messages
// and their file follow their stations through a delete
// (StationNumberKeeper); a deleted station's still go, under its name.
// GUI thread.
class SmsService : public QObject, public AlarmSmsSender, public StationNumberKeeper
{
    Q_OBJECT

public:
    // How long the end waits for a call to the modem under way (a send
    // whose answer is slow); what waits is in the file all the same.
    static constexpr int kEndWaitMs = 3000;
    using Clock = SmsSender::Clock;

    // The modem's port is found in the folder's config.ini; the messages kept
    // there by the last run wait again; what is sent, refused, kept or given
    // up is written to `log`, in `language` (0 Chinese, else English): the
    // sender's thread never reads the session, which the GUI thread may change.
    SmsService(const ProgramFolder& folder, CLogFile& log, int language, QString library = SmsLibrary::DefaultPath(),
               QObject* parent = nullptr);
    // Waits kEndWaitMs at most for a call to the modem under way; what still
    // waits stays in the file for the next start, and the log says so.
    ~SmsService() override;

    // Loads the library once; false when it cannot be loaded.
    bool LoadLibrary();
    bool LibraryLoaded() const { return m_library.Loaded(); }

    // Reads the settings from the file (SmsIni::Read).
    void LoadSettings(const QString& path);
    // Messages that wait for a number no longer among the recipients are
    // given up (and counted in the log); invalid numbers are logged. What
    // waits is tried.
    void SetSettings(const SmsSettings& settings);
    const SmsSettings& Settings() const { return m_settings; }

    // How long a failed message waits before it is tried again.
    void SetRetryInterval(int ms);
    // How often the log tells how many messages wait.
    void SetReportInterval(int ms);
    // The clock of the waiting times (the system clock until set); it is
    // read on the sender's thread too.
    void SetClock(Clock clock);
    // How long the library waits for the modem's answer to a message part.
    void SetSendTimeout(int ms);

    // Opens the modem on the stored port and baud rate, once a call under
    // way has ended; ConnectFinished gives the answer. Once connected, the
    // messages that wait are tried at once. False, and nothing done, when the
    // library or its function is missing.
    bool Connect();
    // Nothing is sent from now on until Connect; the modem is closed once a
    // call under way has ended, and DisconnectFinished follows. False when
    // the library or its function is missing.
    bool Disconnect();
    // The operator closed the modem: nothing is sent until Connect.
    bool ClosedByOperator() const { return m_closedByOperator; }
    // The port the last Connect opens the modem on: the stored one, with its device.
    const SmsModem::Port& ConnectPort() const { return m_connectPort; }

    // The valid numbers of the settings, each once, when alerts are on and
    // the library offers its send call; else none.
    QStringList Recipients() const override;
    // Hands the message to the sender when its number is one of the
    // recipients, else gives it up (Finished).
    bool SendAlarmSms(const AlarmMessage& message) override;
    // Queues the text of station FacIndex for every recipient; true when at
    // least one message was queued.
    bool SendAlarmSms(int FacIndex, const QString& text);
    // Messages queued and not finished.
    int Waiting() const { return m_sender->Waiting(); }
    // The messages the last run left, as they wait again (joined by station
    // and number), under the station numbers of now.
    const std::vector<AlarmMessage>& Kept() const { return m_kept; }

    // The alarm episodes whose messages this service sends, as the program
    // has them (none: nullptr): they take the settings' repeat and clear
    // minutes, count what the last run left waiting as on its way for the
    // alarms it carries (AlarmEpisodes::Expect), and book every message when
    // it is finished. They must outlive the service or be taken back first.
    void Serve(AlarmEpisodes* episodes);

    // --- StationNumberKeeper: hands the delete to the sender, after
    // everything handed over before it.
    void StationDeleted(int FacIndex) override;

    // Returns once the sender has nothing under way and nothing to try now,
    // and its answers are taken (tests only: it waits on the sender's thread).
    void WaitIdle();

signals:
    // Per number and message: true when the modem took it, false at its
    // first failure (it then waits).
    void Sent(const QString& number, bool ok);
    // Once per message, when it leaves the queue: taken by the modem (sent)
    // or given up. A message joined into a newer one finishes with it (the
    // newer one's channels are its channels too).
    void Finished(const AlarmMessage& message, bool sent);
    // The library's answer to Connect (1 connected, 0 failed, or another
    // value) and the modem's model name, or why not.
    void ConnectFinished(int result, const QString& model);
    // The modem is closed.
    void DisconnectFinished();

private:
    enum class Request { Connect, Disconnect };

    void Restore();
    // Runs `call` on the sender's thread, after everything handed over before.
    void ToSender(std::function<void(SmsSender&)> call);
    // A message the sender finished, its station number as it counted after
    // `numbering` deletes: passed on under the number of now.
    void OnFinished(AlarmMessage message, bool sent, quint64 numbering);
    void OnConnectFinished(int result, const QString& model);
    void OnDisconnectFinished();
    SmsModem::Port PortOf(const SmsSettings& settings) const;

    const ProgramFolder m_folder;
    CLogFile& m_log;
    const int m_language;
    SmsLibrary m_library;
    SmsSettings m_settings;
    Clock m_clock;
    std::vector<AlarmMessage> m_kept;
    AlarmEpisodes* m_episodes = nullptr;
    std::vector<int> m_deletes;   // the stations deleted so far, in order
    // The operator's requests not yet answered, and whether the last word
    // was to close the modem.
    std::deque<Request> m_requests;
    bool m_closedByOperator = false;
    SmsModem::Port m_connectPort;
    // Each lives on its thread; a thread still held in a call at the end is
    // left to the end of the process.
    std::unique_ptr<QThread> m_modemThread;
    std::unique_ptr<QThread> m_senderThread;
    std::unique_ptr<SmsModem> m_modem;
    std::unique_ptr<SmsSender> m_sender;
};
