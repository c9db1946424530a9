#pragma once

#include "core/acquisition/channels/ChannelTimings.h"
#include "core/acquisition/channels/CommandCycle.h"

#include <QObject>
#include <QString>

class CommReceiver;

// What the TCP client and server channels share: one station's command queue,
// written one command at a time to the channel's connection, replies freed of
// the data unit's heartbeat, and statuses to the station's communication
// object (the owner, told when the channel is made).
class TcpChannel : public QObject, protected CommandCycle::Hooks
{
    Q_OBJECT

public:
    void SetHeartbeat(const QString& text);
    void SetTimings(const ChannelTimings& timings);

    // Starts taking commands from the queue. A second start forgets the
    // commands that were waiting.
    bool StartSendThread();

    // Queues a command; false when 49 already wait.
    bool SendCommand(const QString& caption, const QByteArray& frame, int expectedLength, int type,
                     QObject* requester, QObject* channel);

    int TcpPort() const { return m_tcpPort; }
    int TimeoutMs() const { return m_timeoutMs; }
    QString Heartbeat() const { return QString::fromUtf8(m_cycle.Heartbeat().Text()); }
    bool IsSendRunning() const { return m_cycle.IsRunning(); }
    int WaitingCommands() const { return m_cycle.Waiting(); }
    // Whether a history request of the station `channel` waits or is on its way.
    bool HistoryAsked(const QObject* channel) const { return m_cycle.HistoryAsked(channel); }

protected:
    TcpChannel(CommReceiver* owner, QObject* parent);

    // Reports a status to the owner.
    virtual void Report(const QString& text, int code) const = 0;
    // Writes a command's bytes to the connection; the error text, or a null
    // text when they were handed over.
    virtual QString WriteFrame(const QByteArray& frame) = 0;
    // The status text of a failed write (reported as a failure).
    virtual QString SendFailedText(const QString& error) const = 0;

    void WriteCommand(const CCmdHeaderData& command) override;
    void ReplyTimedOut(const CCmdHeaderData& command) override;

    // The system's text for a write on a channel without a connection.
    static QString NotConnectedText();

    CommReceiver* m_owner;
    int m_tcpPort = 6000;
    int m_timeoutMs = 3000;
    ChannelTimings m_timings;
    CommandCycle m_cycle;
};
