#include "core/acquisition/channels/CommandCycle.h"

#include "core/acquisition/CommReceiver.h"
#include "core/acquisition/channels/ChannelLog.h"
#include "core/common/GuiThread.h"

#include <algorithm>

CommandCycle::CommandCycle(Hooks& hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(hooks)
{
    m_next.setSingleShot(true);
    m_reply.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &CommandCycle::TakeNext);
    connect(&m_reply, &QTimer::timeout, this, &CommandCycle::OnReplyTimeout);
}

bool CommandCycle::Push(const CCmdHeaderData& command)
{
    GuiThread::Assert(Q_FUNC_INFO);
    // A station that does not answer would otherwise collect a real-time
    // request per timer tick, all answered in a burst once it wakes up; one
    // waiting request already brings the next record.
    if (command.type == CmdType::RealtimeData && m_queue.HasWaiting([&command](const CCmdHeaderData& waiting) {
            return waiting.type == CmdType::RealtimeData && waiting.channel == command.channel
                && waiting.frame == command.frame;
        }))
        return true;
    // The same for a station's history request while one waits or is on its
    // way: the logger moves on with every request, and a second one would
    // have it move past the first one's batch before that batch is kept.
    if (command.type == CmdType::History && HistoryAsked(command.channel.data()))
        return true;
    if (!m_queue.Push(command))
        return false;
    // Taken from the event loop, never inside the caller's own call.
    if (m_running && !m_busy && !m_next.isActive())
        m_next.start(0);
    return true;
}

bool CommandCycle::HistoryAsked(const QObject* channel) const
{
    const auto history = [channel](const CCmdHeaderData& command) {
        return command.type == CmdType::History && command.channel.data() == channel;
    };
    return (m_busy && history(m_current)) || m_queue.HasWaiting(history);
}

void CommandCycle::Start()
{
    m_running = true;
    if (!m_busy && !m_next.isActive() && !m_queue.IsEmpty())
        m_next.start(0);
}

void CommandCycle::Stop()
{
    m_running = false;
    m_next.stop();
    m_reply.stop();
    m_queue.Clear();
    m_current = CCmdHeaderData();
    m_buffer.clear();
    m_busy = false;
}

void CommandCycle::TakeNext()
{
    if (!m_running || m_busy)
        return;
    CCmdHeaderData command;
    if (!m_queue.Pop(command))
        return;
    m_busy = true;
    if (command.frame.isEmpty()) {
        Finish();
        return;
    }
    m_current = command;
    m_buffer.clear();
    m_hooks.WriteCommand(command);
}

void CommandCycle::AwaitReply(int timeoutMs)
{
    if (m_busy)
        m_reply.start(qMax(0, timeoutMs));
}

void CommandCycle::Reset()
{
    m_reply.stop();
    m_current = CCmdHeaderData();
    m_buffer.clear();
    m_busy = false;
}

void CommandCycle::Finish(int pauseMs)
{
    if (!m_busy)
        return;
    Reset();
    if (m_running)
        m_next.start(pauseMs < 0 ? m_pauseMs : pauseMs);
}

void CommandCycle::OnReplyTimeout()
{
    if (!m_busy)
        return;
    const CCmdHeaderData command = m_current;
    Finish();
    m_hooks.ReplyTimedOut(command);
}

bool CommandCycle::Receive(QByteArrayView bytes)
{
    if (!m_busy || !m_current.awaitsReply())
        return false;
    // The reply can need its own length plus one heartbeat that a later byte
    // may still complete; whatever lies beyond belongs to no reply. The bytes
    // are taken only up to that cap as they are filtered, so a peer sending an
    // endless stream costs its length once and never grows the buffer.
    const qsizetype cap = qsizetype(m_current.expectedLength) + m_heartbeat.Text().size();
    const qsizetype taken = m_heartbeat.Append(m_buffer, bytes, cap);
    if (taken < bytes.size()) {
        ++m_overflows;
        qCDebug(m_log ? m_log : lcTcp).noquote() << m_linkName << "reply buffer capped at" << cap << "bytes, dropped"
                                 << bytes.size() - taken;
    }
    m_peak = std::max(m_peak, m_buffer.size());
    const qsizetype received = m_buffer.size();
    if (!m_current.isReplyComplete(received)
        || (received < cap && m_heartbeat.EndsInPartial(m_buffer, m_current.expectedLength)))
        return true;

    // Reset before delivering: the receiver may queue the next command or stop
    // the channel from inside the call.
    const CCmdHeaderData command = m_current;
    const QByteArray reply = m_buffer;
    Finish();
    m_hooks.ReplyCompleted(command);
    if (auto* receiver = dynamic_cast<CommReceiver*>(command.channel.data()))
        receiver->OnCommReply(reply, command);
    return true;
}

bool CommandCycle::Resume(const CCmdHeaderData& command, int timeoutMs)
{
    if (m_busy)
        return false;
    m_next.stop();
    m_busy = true;
    m_current = command;
    m_buffer.clear();
    m_reply.start(qMax(0, timeoutMs));
    return true;
}
