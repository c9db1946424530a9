#pragma once

#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/SmsSettings.h"
#include "core/common/ProgramFolder.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <deque>
#include <mutex>
#include <optional>

class CLogFile;

// The alarm SMS of the running program: the SMS library, loaded at run time,
// and the settings in force. Alarm messages are queued and sent by a worker
// thread of its own, so a slow modem never holds up the intake; every send's
// outcome goes to the system log and to Sent(). A message leaves the queue
// only when the modem took it (Finished with sent) or when it is given up
// (Finished without): replaced by a newer one of the same station and number
// (which keeps the queue at one message per station and number), or dropped
// because alerts were switched off or its number removed. The log counts
// every one given up, and those still waiting when the service ends. One that failed waits and is tried again
// at the retry interval (a minute) and at once on Connect. Before a send the
// worker opens the modem on the stored port unless the operator closed it;
// while the operator has it closed nothing is tried until Connect.
// The sender is a long-lived worker on a QThread of its own, as the intake's
// writer is: a queued call wakes it, and it sends until the queue is done.
// Public calls are for the GUI thread.
class SmsService : public QObject, public AlarmSmsSender
{
    Q_OBJECT

public:
    static constexpr int kDefaultRetryMs = 60 * 1000;

    // The library beside the program when it is there, else "sms" from the
    // library search path.
    static QString DefaultLibrary();

    // The modem's port is found in the folder's config.ini; what is sent,
    // refused or given up is written to `log`.
    SmsService(const ProgramFolder& folder, CLogFile& log, QString library = DefaultLibrary(),
               QObject* parent = nullptr);
    ~SmsService() override;

    // Loads the library once; false when it cannot be loaded.
    bool LoadLibrary();
    bool LibraryLoaded() const { return m_library.isLoaded(); }

    // Reads the settings from the file (SmsIni::Read).
    void LoadSettings(const QString& path);
    // Messages that wait for a number no longer among the recipients are
    // dropped (and counted in the log); invalid numbers are logged.
    void SetSettings(const SmsSettings& settings);
    SmsSettings Settings() const;

    // How long a failed message waits before it is tried again.
    void SetRetryInterval(int ms);

    // Opens the modem on the stored port and baud rate: the library's answer
    // (1 connected, 0 failed, or another value) and the modem's model name;
    // nothing when the library or its function is missing. Once connected,
    // the messages that wait are tried at once.
    std::optional<int> Connect(QString* model = nullptr);
    // Closes the modem; false when the library or its function is missing.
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

    // Blocks until the worker has done what it was woken for (tests, shutdown).
    void WaitIdle();

signals:
    // From the worker thread, per number and message: true when the modem
    // took it, false at its first failure (it then waits).
    void Sent(const QString& number, bool ok);
    // Once per message, when it leaves the queue: taken by the modem (sent)
    // or given up. From the worker thread or, for a replaced or dropped one,
    // from the GUI thread.
    void Finished(const AlarmMessage& message, bool sent);

private:
    struct Job
    {
        quint64 serial = 0;
        AlarmMessage message;
        bool sending = false;    // in the worker's hands
        bool failed = false;     // failed once: tried again only on a retry
        quint64 pass = 0;        // the last pass of the worker that tried it
    };
    enum class ModemState { Closed, Connected, ClosedByOperator };
    // Closed: by the operator; Unreachable: the modem could not be opened.
    enum class Outcome { Sent, Failed, Unreachable, Closed };
    // What the worker needs of the library and the settings for a send.
    struct Modem
    {
        int port = 0;
        int baud = 0;
        QByteArray device;
        bool open = false;
        bool closedByOperator = false;
        void* send = nullptr;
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
    // Gives up the messages whose number is no longer a recipient; how many.
    int DropUnwanted();
    QStringList RecipientsLocked() const;
    // Opens the modem through the library (giving it the port's device when it
    // asks for one): its answer, 1 when connected, and the modem's model name.
    static int OpenModem(const Modem& modem, QString* model = nullptr);
    QByteArray PortDevice(int port) const;

    const ProgramFolder m_folder;
    CLogFile& m_log;
    QLibrary m_library;
    QTimer m_retry;
    mutable std::mutex m_lock;     // guards everything below
    // Resolved once, when the library is loaded; it is never unloaded.
    bool m_resolved = false;
    void* m_send = nullptr;
    void* m_connect = nullptr;
    void* m_mapPort = nullptr;
    SmsSettings m_settings;
    QByteArray m_device;           // of "Com<port>"
    std::deque<Job> m_queue;
    quint64 m_serial = 0;
    quint64 m_pass = 0;
    bool m_wake = false;           // a wake-up is queued
    bool m_wakeRetry = false;      // and it is a retry
    bool m_stop = false;
    ModemState m_modem = ModemState::Closed;
    QThread m_thread;
    QObject* m_sender = nullptr;   // lives on m_thread: the queued calls' receiver
};
