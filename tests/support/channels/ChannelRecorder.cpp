/*
 * Records each reply and status the channel hands to its receiver as an Event, stamped with the
 * milliseconds since construction, in one list in arrival order. The three status callbacks differ
 * only in the Kind they pass to Status. Replies, Statuses and StatusLines filter that list afresh
 * on each call, so they show everything recorded up to that moment. Clear empties the list without
 * restarting the clock.
 */
#include "ChannelRecorder.h"

using namespace Qt::StringLiterals;

ChannelRecorder::ChannelRecorder(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
}

void ChannelRecorder::OnCommReply(const QByteArray& reply, const CCmdHeaderData& command)
{
    // The reply is appended before onReply runs, so a hook that looks at Events already sees it.
    m_events.append({Kind::Reply, QString(), 0, reply, command, m_clock.elapsed()});
    if (onReply)
        onReply(reply, command);
}

void ChannelRecorder::Status(Kind kind, const QString& text, int code)
{
    m_events.append({kind, text, code, QByteArray(), CCmdHeaderData(), m_clock.elapsed()});
}

void ChannelRecorder::OnSerialStatus(const QString& text, int code)
{
    Status(Kind::Serial, text, code);
}

void ChannelRecorder::OnTcpServerStatus(const QString& text, int code)
{
    Status(Kind::TcpServer, text, code);
}

void ChannelRecorder::OnTcpClientStatus(const QString& text, int code)
{
    Status(Kind::TcpClient, text, code);
}

QList<ChannelRecorder::Event> ChannelRecorder::Replies() const
{
    QList<Event> out;
    for (const Event& e : m_events) {
        if (e.kind == Kind::Reply)
            out.append(e);
    }
    return out;
}

QList<ChannelRecorder::Event> ChannelRecorder::Statuses() const
{
    QList<Event> out;
    for (const Event& e : m_events) {
        if (e.kind != Kind::Reply)
            out.append(e);
    }
    return out;
}

QStringList ChannelRecorder::StatusLines() const
{
    QStringList out;
    for (const Event& e : Statuses())
        out.append(QString::number(e.code) + u':' + e.text);
    return out;
}
