#include "core/acquisition/channels/CommandCycle.h"

#include "core/acquisition/CommReceiver.h"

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
    if (!m_queue.Push(command))
        return false;
    // Taken from the event loop, never inside the caller's own call.
    if (m_running && !m_busy && !m_next.isActive())
        m_next.start(0);
    return true;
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

bool CommandCycle::Receive(const QByteArray& bytes)
{
    if (!m_busy || !m_current.awaitsReply())
        return false;
    m_buffer += bytes;
    m_heartbeat.RemoveAll(m_buffer);
    const qsizetype received = m_buffer.size();
    if (!m_current.isReplyComplete(received)
        || m_heartbeat.EndsInPartial(m_buffer, m_current.expectedLength))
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
