#pragma once

#include "core/acquisition/channels/HeartbeatFilter.h"
#include "core/acquisition/CmdQueue.h"

#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

// The command cycle that every channel runs on the event loop: commands wait
// in the queue; one at a time becomes current and is written; its reply is
// collected until complete or until the reply time-out; then the channel rests
// for a pause and takes the next. The channel supplies the writing and the
// reports through Hooks.
class CommandCycle : public QObject
{
    Q_OBJECT

public:
    class Hooks
    {
    public:
        virtual ~Hooks() = default;
        // `command` (with a frame) just became current: write it, then call
        // AwaitReply or Finish.
        virtual void WriteCommand(const CCmdHeaderData& command) = 0;
        // No complete reply in time. The cycle is already reset.
        virtual void ReplyTimedOut(const CCmdHeaderData& command) = 0;
        // A complete reply to `command` is about to be delivered; the cycle is already reset.
        virtual void ReplyCompleted(const CCmdHeaderData& command) { Q_UNUSED(command); }
    };

    // The most bytes a channel's socket or port holds unread. A peer that
    // floods the line is then read, filtered and dropped in pieces of this
    // size, with the other stations' events in between.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    explicit CommandCycle(Hooks& hooks, QObject* parent = nullptr);

    void SetPauseMs(int ms) { m_pauseMs = ms; }
    int PauseMs() const { return m_pauseMs; }
    void SetHeartbeat(const QByteArray& text) { m_heartbeat.SetText(text); }

    // Queues a command; false when 49 already wait. A real-time request of a
    // station that has one waiting already is taken as that one (true, not
    // queued); so is a history request of a station that has one waiting or
    // on its way.
    bool Push(const CCmdHeaderData& command);
    // Whether a history request of the station that `channel` stands for
    // waits or is on its way.
    bool HistoryAsked(const QObject* channel) const;
    // Starts taking commands from the queue; while stopped they only wait.
    void Start();
    // Stops taking commands and forgets every waiting command, the current one
    // and its bytes; nothing more is reported for them.
    void Stop();
    bool IsRunning() const { return m_running; }

    // The current command was written and awaits its reply for `timeoutMs`.
    void AwaitReply(int timeoutMs);
    // The current command is over: empty it and its bytes, rest `pauseMs`
    // (the usual pause when negative), then take the next.
    void Finish(int pauseMs = -1);

    // Received bytes. False when nothing awaits them (they are dropped).
    // Completes and delivers the reply when it is whole. The bytes kept for a
    // reply never exceed its expected length plus one heartbeat; what lies
    // beyond is dropped before it is filtered.
    bool Receive(QByteArrayView bytes);
    // Makes `command` current again for an answer that comes after its time-out;
    // only when no command is in flight. False when one is.
    bool Resume(const CCmdHeaderData& command, int timeoutMs);

    bool IsBusy() const { return m_busy; }
    const CCmdHeaderData& Current() const { return m_current; }
    const QByteArray& Received() const { return m_buffer; }
    void ClearReceived() { m_buffer.clear(); }
    int Waiting() const { return m_queue.GetCount(); }
    const HeartbeatFilter& Heartbeat() const { return m_heartbeat; }
    // The most reply bytes held at once, and how often a reply's bytes were cut to the cap.
    qsizetype PeakReceived() const { return m_peak; }
    int Overflows() const { return m_overflows; }
    // How the link is named in diagnostics, and their logging category.
    using LogCategory = const QLoggingCategory& (*)();
    void SetLinkName(const QString& name, LogCategory category)
    {
        m_linkName = name;
        m_log = category;
    }

private:
    void TakeNext();
    void Reset();
    void OnReplyTimeout();

    Hooks& m_hooks;
    CCmdQueue m_queue;
    CCmdHeaderData m_current;
    QByteArray m_buffer;
    HeartbeatFilter m_heartbeat;
    QTimer m_next;       // the pause before the next command (0 ms when idle)
    QTimer m_reply;      // the reply time-out
    QString m_linkName;
    LogCategory m_log = nullptr;
    qsizetype m_peak = 0;
    int m_overflows = 0;
    int m_pauseMs = 200;
    bool m_running = false;
    bool m_busy = false;
};
