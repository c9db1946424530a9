#pragma once

#include "core/monitor/AlarmMessage.h"
#include "core/monitor/SmsLibrary.h"
#include "core/monitor/SmsModem.h"
#include "core/monitor/SmsModemState.h"
#include "core/monitor/SmsQueue.h"
#include "core/monitor/SmsSettings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class CLogFile;

// Writes the numbered text with how many messages and to which numbers (each
// once), when there are any.
void LogNumbers(CLogFile& log, int language, unsigned id, QStringList numbers);

// The alarm SMS sender, on a thread of its own: it owns the queue of waiting
// messages and its file, and is the only one to write it; the GUI thread
// hands it messages, settings and the operator's requests with queued calls
// and takes the answers by signal. It never waits for the modem either: the
// library's calls run on the modem's thread (SmsModem), one at a time, as
// the modem's state (SmsModemState) says, and answer by signal.
//
// A message leaves the queue only when the modem took it, or when it is
// given up: its number was removed or alerts switched off, or the library can
// never send it; each is logged and finished (Finished). One that failed for
// want of a modem, or whose answer was lost, waits and is tried again at the
// retry (a minute), after a message went and at once on Connect; the log
// says so at its first failure and tells every hour how many wait and for how
// long. What waits is in the file before the log says that it waits.
// Everything here runs on the sender's thread, but Waiting().
class SmsSender : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultRetryMs = 60 * 1000;
    static constexpr int kDefaultReportMs = 60 * 60 * 1000;
    using Clock = std::function<QDateTime()>;

    // Logs in `language` (0 Chinese, else English); the modem lives on its
    // own thread.
    SmsSender(SmsQueue queue, CLogFile& log, int language, SmsModem& modem, QObject* parent = nullptr);

    // On the sender's thread from the start: writes what the file must hold
    // anew. What waits is tried once the settings are set.
    void Start();
    // Queues the message handed over at `queuedAt` (joined with the one of
    // its station and number that waits) and tries it.
    void Take(const AlarmMessage& message, const QDateTime& queuedAt);
    // The settings in force and the device of their port: messages for a
    // number no longer among them are given up.
    void SetSettings(const SmsSettings& settings, const QByteArray& device);
    void SetLibrary(const SmsLibrary::Calls& calls);
    // The operator's Connect on that port (ConnectFinished answers), and
    // Disconnect (DisconnectFinished), done once a call under way ended.
    void AskConnect(const SmsModem::Port& port);
    void AskDisconnect();
    void SetRetryInterval(int ms);
    void SetReportInterval(int ms);
    // The clock of the hourly word on what waits (the system clock until set).
    void SetClock(Clock clock);
    void SetSendTimeout(int ms);
    // Station FacIndex was deleted: the waiting messages follow their
    // stations (SmsQueue::StationDeleted), in the file too. Finished gives
    // the numbering a message carries: how many deletes came before it.
    void StationDeleted(int FacIndex);
    // The program ends: nothing new is begun but a Disconnect the operator
    // asked; a call under way is waited for `waitMs` at most; then the file is
    // written, the log says what it keeps, and the thread's loop ends.
    void Stop(int waitMs);

    // Nothing under way and nothing to try now (tests).
    bool Idle() const;
    // Messages queued and not finished; any thread.
    int Waiting() const { return m_waiting.load(); }

signals:
    // The answers, which SmsService passes on to the GUI thread (see there).
    void Sent(const QString& number, bool ok);
    // `numbering`: the message's station number counts after that many
    // deletes (StationDeleted).
    void Finished(const AlarmMessage& message, bool sent, quint64 numbering);
    void ConnectFinished(int result, const QString& model);
    void DisconnectFinished();

private:
    // What became of a message: taken; failed (the modem answered with an
    // error, or did not ask for it); unconfirmed (the modem may have taken
    // it, its answer was lost); the modem could not be opened; held back (the
    // operator closed it); refused for good by the library.
    enum class Outcome { Sent, Failed, Unconfirmed, Unreachable, HeldBack, Refused };

    // Does what the modem's state says next, until a call is under way or
    // nothing is left to do.
    void Step();
    // Opens the modem for the next message or sends it; false when no call
    // was begun and the next step follows at once.
    bool BeginMessage(SmsModemState::Step step);
    // Runs `call` on the modem's thread, after the calls asked before.
    void ToModem(std::function<void(SmsModem&)> call);
    void OnOpened(int result, const QString& model);
    void OnSendDone(quint64 serial, int status);
    void OnClosed();
    void Settle(const SmsQueue::Job& job, Outcome outcome);
    // True when it was its first failure, which is then logged unless told
    // not to (the caller sums many up in one line).
    bool SettleFailed(const SmsQueue::Job& job, Outcome outcome, bool log = true);
    void GiveUp(const std::vector<AlarmMessage>& messages, unsigned textId);
    // Writes the file when the queue changed; false when it could not.
    bool Flush();
    void ArmTimers();
    void ReportWaiting();
    void Retry();
    void Finish();
    QStringList Wanted() const;

    SmsQueue m_queue;
    CLogFile& m_log;
    const int m_language;
    SmsModem& m_modem;
    SmsModemState m_state;
    SmsLibrary::Calls m_calls;
    std::optional<SmsSettings> m_settings;   // none yet: nothing is tried
    SmsModem::Port m_port;
    Clock m_clock;
    QTimer m_retry;
    QTimer m_report;
    QTimer m_endWait;
    std::optional<SmsQueue::Job> m_onItsWay;
    bool m_flushPosted = false;   // a write of what was handed over is on its way
    bool m_saveFailing = false;   // the file could not be written last time
    bool m_ending = false;
    bool m_finished = false;
    quint64 m_numbering = 0;      // station deletes taken so far
    std::atomic<int> m_waiting{0};
};
