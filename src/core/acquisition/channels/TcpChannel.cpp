/*
 * Runs the TCP channels' side of the command cycle: each current command is reported, its frame
 * handed to the subclass's WriteFrame, and the cycle then waits m_timeoutMs for a reply or
 * finishes at once.
 */
#include "core/acquisition/channels/TcpChannel.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/channels/ChannelStatus.h"
#include "core/acquisition/channels/ChannelText.h"
#include "core/common/CommonHelpers.h"

#include <cerrno>

TcpChannel::TcpChannel(CommReceiver* owner, QObject* parent)
    : QObject(parent)
    , m_owner(owner)
    , m_cycle(*this, this)
{
}

void TcpChannel::SetHeartbeat(const QString& text)
{
    m_cycle.SetHeartbeat(text.toUtf8());
}

void TcpChannel::SetTimings(const ChannelTimings& timings)
{
    m_timings = timings;
    m_cycle.SetPauseMs(timings.pauseMs);
}

bool TcpChannel::StartSendThread()
{
    // Stopping a running cycle forgets its waiting and current commands before the fresh start.
    if (m_cycle.IsRunning())
        m_cycle.Stop();
    m_cycle.Start();
    return true;
}

bool TcpChannel::SendCommand(const QString& caption, const QByteArray& frame, int expectedLength,
                             int type, QObject* requester, QObject* channel)
{
    return m_cycle.Push(CCmdHeaderData(caption, type, frame, expectedLength, requester, channel));
}

void TcpChannel::WriteCommand(const CCmdHeaderData& command)
{
    Report(ChannelText(AcquisitionIds::kStrTcpCommunicating, {command.caption}), ChannelStatus::TcpInfo);
    if (!m_cycle.IsBusy())
        return;  // stopped from inside the report

    const QString error = WriteFrame(command.frame);
    // A failed write still waits for its reply, so that the time-out follows.
    if (command.awaitsReply())
        m_cycle.AwaitReply(m_timeoutMs);
    else
        m_cycle.Finish();
    // The failure is reported only after the cycle was told to wait or finish, so the owner hears
    // of it with the cycle already settled.
    if (!error.isNull())
        Report(SendFailedText(error), ChannelStatus::TcpFailure);
    // The sent status is skipped when a report above stopped the cycle.
    if (!command.awaitsReply() && m_cycle.IsRunning())
        Report(ChannelText(AcquisitionIds::kStrCommandSent, {command.caption}), ChannelStatus::TcpInfo);
}

void TcpChannel::ReplyTimedOut(const CCmdHeaderData& command)
{
    Report(ChannelText(AcquisitionIds::kStrReplyTimeout, {command.caption}), ChannelStatus::TcpTimeout);
}

QString TcpChannel::NotConnectedText()
{
    // ENOTCONN is the system's not-connected error.
    return SystemErrorText(ENOTCONN);
}
