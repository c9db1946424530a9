#pragma once

#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/SmsSettings.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QThread>

#include <deque>
#include <mutex>
#include <optional>

// The alarm SMS of the running program: the SMS library, loaded at run time,
// and the settings in force. Alarm texts are queued and sent by a worker thread
// of its own, so a slow modem never holds up the intake; every send's outcome
// goes to the system log and to Sent(). The queue holds at most one text per
// station and number: a newer one takes the place of one not yet sent (logged),
// so alarms faster than the modem never pile up. Before the first send the
// worker opens the modem on the stored port unless the operator closed it.
// The sender is a long-lived worker on a QThread of its own, as the intake's
// writer is: a queued call wakes it, and it sends until the queue is empty.
// Public calls are for the GUI thread.
class SmsService : public QObject, public AlarmSmsSender
{
    Q_OBJECT

public:
    // The library beside the program when it is there, else "sms" from the
    // library search path.
    static QString DefaultLibrary();

    explicit SmsService(QString library = DefaultLibrary(), QObject* parent = nullptr);
    ~SmsService() override;

    // Loads the library once; false when it cannot be loaded.
    bool LoadLibrary();
    bool LibraryLoaded() const { return m_library.isLoaded(); }

    // Reads the settings from the file (SmsIni::Read).
    void LoadSettings(const QString& path);
    void SetSettings(const SmsSettings& settings);
    SmsSettings Settings() const;

    // Opens the modem on the stored port and baud rate: the library's answer
    // (1 connected, 0 failed, or another value) and the modem's model name;
    // nothing when the library or its function is missing.
    std::optional<int> Connect(QString* model = nullptr);
    // Closes the modem; false when the library or its function is missing.
    bool Disconnect();
    // The operator closed the modem: nothing is sent until Connect.
    bool ClosedByOperator() const;

    // Queues the text of station FacIndex for every valid number when alerts
    // are on and the library offers its send call; true when at least one
    // message was queued. Invalid numbers are logged as failed and never reach
    // the modem.
    bool SendAlarmSms(int FacIndex, const QString& text) override;

    // Blocks until every queued message has been handled (tests, shutdown).
    void WaitIdle();

signals:
    // From the worker thread, once per number and message.
    void Sent(const QString& number, bool ok);

private:
    // Everything a send needs, taken on the GUI thread when it is queued.
    struct Job
    {
        int station = 0;
        QString number;
        QByteArray text;    // UTF-8
        int port = 0;
        int baud = 0;
        QByteArray device;  // of "Com<port>"
        void* send = nullptr;
        void* connect = nullptr;
        void* mapPort = nullptr;
    };
    enum class ModemState { Closed, Connected, ClosedByOperator };
    // On the sender's thread: sends what is queued, in order, until the
    // queue is empty or the service stops.
    void SendQueued();
    bool SendOne(const Job& job);
    // Gives the library the device of the port when it asks for one.
    static void MapPortDevice(void* mapPort, int port, const QByteArray& device);
    static QByteArray PortDevice(int port);

    QLibrary m_library;
    mutable std::mutex m_lock;     // guards everything below
    SmsSettings m_settings;
    std::deque<Job> m_queue;
    bool m_stop = false;
    ModemState m_modem = ModemState::Closed;
    QThread m_thread;
    QObject* m_sender = nullptr;   // lives on m_thread: the queued calls' receiver
};
