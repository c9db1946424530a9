#pragma once

#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/SmsSettings.h"
#include "core/monitor/SmsWaitingFile.h"
#include "core/common/ProgramFolder.h"

#include <QDateTime>
#include <QLibrary>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class CLogFile;

// The alarm SMS of the running program: the SMS library, loaded at run time,
// and the settings in force. Alarm messages are queued and sent by a worker
// thread of its own, so a slow modem never holds up the intake; every send's
// outcome goes to the system log and to Sent(). A message leaves the queue
// only when the modem took it (Finished with sent) or when it is given up
// (Finished without): dropped because alerts were switched off or its number
// removed (the log counts them). A newer message of the same station and
// number joins one that waits, carrying its lines too, so that the queue keeps
// one message per station and number and a newer alarm never hides an older
// one. One that failed, or whose answer from the modem was lost, waits and
// is tried again at the retry interval (a minute) and at once on Connect,
// without end; the log tells every hour how many wait and for how long.
// What waits is kept in a file (SmsWaitingFile), written before the log says
// that it waits, so that a program ended or killed sends it after its next
// start, once. Before a send the worker opens the modem on the stored port
// unless the operator closed it; while the operator has it closed nothing is
// tried until Connect.
// The sender is a long-lived worker on a QThread of its own, as the intake's
// writer is: a queued call wakes it, and it sends until the queue is done.
// Connect and Disconnect go to it the same way, since the library holds its
// lock for as long as a send takes, and answer by signal. Public calls are for
// the GUI thread, which they never hold up on the modem.
class SmsService : public QObject, public AlarmSmsSender
{
    Q_OBJECT

public:
    static constexpr int kDefaultRetryMs = 60 * 1000;
    static constexpr int kDefaultReportMs = 60 * 60 * 1000;
    using Clock = std::function<QDateTime()>;

    // The library beside the program when it is there, else "sms" from the
    // library search path.
    static QString DefaultLibrary();

    // The modem's port is found in the folder's config.ini; the messages kept
    // there by the last run wait again; what is sent, refused, kept or given
    // up is written to `log`, in `language` (0 Chinese, else English): the
    // sender's thread never reads the session, which the GUI thread may change.
    SmsService(const ProgramFolder& folder, CLogFile& log, int language, QString library = DefaultLibrary(),
               QObject* parent = nullptr);
    // Waits for a send under way; what still waits stays in the file for the
    // next start.
    ~SmsService() override;

    // Loads the library once; false when it cannot be loaded.
    bool LoadLibrary();
    bool LibraryLoaded() const { return m_library.isLoaded(); }

    // Reads the settings from the file (SmsIni::Read).
    void LoadSettings(const QString& path);
    // Messages that wait for a number no longer among the recipients are
    // dropped (and counted in the log); invalid numbers are logged. What
    // waits is tried.
    void SetSettings(const SmsSettings& settings);
    SmsSettings Settings() const;

    // How long a failed message waits before it is tried again.
    void SetRetryInterval(int ms);
    // How often the log tells how many messages wait.
    void SetReportInterval(int ms);
    // The clock of the waiting times (the system clock until set).
    void SetClock(Clock clock);
    // How long the library waits for the modem's answer to a message part.
    void SetSendTimeout(int ms);

    // Opens the modem on the stored port and baud rate, on the sender's
    // thread once a send under way has ended; ConnectFinished gives the
    // answer. Once connected, the messages that wait are tried at once. False,
    // and nothing done, when the library or its function is missing.
    bool Connect();
    // Nothing is sent from now on until Connect; the modem is closed on the
    // sender's thread once a send under way has ended, and DisconnectFinished
    // follows. False when the library or its function is missing.
    bool Disconnect();
    // The operator closed the modem: nothing is sent until Connect.
    bool ClosedByOperator() const;

    // The valid numbers of the settings, each once, when alerts are on and
    // the library offers its send call; else none.
    QStringList Recipients() const override;
    // Queues the message when its number is one of the recipients.
    bool SendAlarmSms(const AlarmMessage& message) override;
    // Queues the text of station FacIndex for every recipient; true when at
    // least one message was queued.
    bool SendAlarmSms(int FacIndex, const QString& text);
    // Messages queued and not finished.
    int Waiting() const;

    // Blocks until the worker has done what it was woken for (tests only: it
    // waits on the sender's thread).
    void WaitIdle();

signals:
    // From the worker thread, per number and message: true when the modem
    // took it, false at its first failure (it then waits).
    void Sent(const QString& number, bool ok);
    // Once per message, when it leaves the queue: taken by the modem (sent)
    // or given up. From the worker thread or, for a dropped one, from the GUI
    // thread. A message joined into a newer one finishes with it (the newer
    // one's channels are its channels too).
    void Finished(const AlarmMessage& message, bool sent);
    // On the GUI thread: the library's answer to Connect (1 connected, 0
    // failed, or another value) and the modem's model name, or why not.
    void ConnectFinished(int result, const QString& model);
    // On the GUI thread: the modem is closed.
    void DisconnectFinished();

private:
    struct Job
    {
        quint64 serial = 0;
        AlarmMessage message;
        QDateTime queuedAt;      // when its alarm first waited (UTC)
        bool sending = false;    // in the worker's hands
        bool failed = false;     // failed once: tried again only on a retry
        quint64 pass = 0;        // the last pass of the worker that tried it
    };
    enum class ModemState { Closed, Connected, ClosedByOperator };
    // Unconfirmed: the modem may have taken it, its answer was lost;
    // Unreachable: the modem could not be opened; Closed: by the operator.
    enum class Outcome { Sent, Failed, Unconfirmed, Unreachable, Closed };
    // What the worker needs of the library and the settings for a send.
    struct Modem
    {
        int port = 0;
        int baud = 0;
        QByteArray device;
        bool open = false;
        bool closedByOperator = false;
        void* send = nullptr;
        void* status = nullptr;
        void* connect = nullptr;
        void* mapPort = nullptr;
    };

    // Wakes the worker; `retry`: failed messages are tried too.
    void Wake(bool retry);
    // On the sender's thread: tries each message that waits once.
    void SendQueued();
    bool TakeNext(quint64 pass, bool retry, Job& job, Modem& modem);
    Outcome SendOne(const Job& job, const Modem& modem);
    void Settle(const Job& job, Outcome outcome);
    void SettleSent(const Job& job);
    // After a pass: the retry while messages wait for a modem not closed by
    // the operator, and the hourly word on them. GUI thread.
    void ArmTimers();
    void ReportWaiting();
    // On the sender's thread: the operator's Connect and Disconnect.
    void RunConnect(const Modem& modem, quint64 request);
    void RunDisconnect();
    void OnConnectAnswer(int result, const QString& model);
    // Puts the message in the queue: joined with the one of its station and
    // number that waits (true), else at the end.
    bool QueueLocked(Job job);
    // The messages of the last run, queued again.
    void Restore();
    // Writes what waits to the file; false when it cannot.
    bool SaveLocked();
    QStringList RecipientsLocked() const;
    Modem ModemLocked() const;
    // Opens the modem through the library (giving it the port's device when it
    // asks for one): its answer, 1 when connected, and the modem's model name.
    static int OpenModem(const Modem& modem, QString* model = nullptr);
    QByteArray PortDevice(int port) const;

    const ProgramFolder m_folder;
    CLogFile& m_log;
    const int m_language;
    QLibrary m_library;
    const SmsWaitingFile m_waitingFile;
    QTimer m_retry;
    QTimer m_report;
    Clock m_clock;
    mutable std::mutex m_lock;     // guards everything below
    // Resolved once, when the library is loaded; it is never unloaded.
    bool m_resolved = false;
    void* m_send = nullptr;
    void* m_status = nullptr;
    void* m_connect = nullptr;
    void* m_disconnect = nullptr;
    void* m_mapPort = nullptr;
    void* m_sendTimeout = nullptr;
    SmsSettings m_settings;
    QByteArray m_device;           // of "Com<port>"
    std::deque<Job> m_queue;
    quint64 m_serial = 0;
    quint64 m_pass = 0;
    bool m_wake = false;           // a wake-up is queued
    bool m_wakeRetry = false;      // and it is a retry
    bool m_stop = false;
    bool m_saveFailing = false;    // the file could not be written last time
    ModemState m_modem = ModemState::Closed;
    // The operator's requests: the last one's number, and how many (and how
    // many closes) the worker has not yet done; sends wait for them.
    quint64 m_request = 0;
    int m_requestsPending = 0;
    int m_closesPending = 0;
    QThread m_thread;
    QObject* m_sender = nullptr;   // lives on m_thread: the queued calls' receiver
};
