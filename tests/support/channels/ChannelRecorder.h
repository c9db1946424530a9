#pragma once

#include "core/acquisition/CmdHeaderData.h"
#include "core/acquisition/CommReceiver.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>

// A station's communication object as the channel tests see it: it records
// every reply and status a channel reports, with the moment it came.
class ChannelRecorder : public QObject, public CommReceiver
{
    Q_OBJECT

public:
    enum class Kind { Reply, Serial, TcpServer, TcpClient };

    struct Event
    {
        Kind kind;
        QString text;          // statuses
        int code = 0;
        QByteArray reply;      // replies
        CCmdHeaderData command;
        qint64 atMs = 0;       // since the recorder was made
    };

    explicit ChannelRecorder(QObject* parent = nullptr);

    void OnCommReply(const QByteArray& reply, const CCmdHeaderData& command) override;
    void OnSerialStatus(const QString& text, int code) override;
    void OnTcpServerStatus(const QString& text, int code) override;
    void OnTcpClientStatus(const QString& text, int code) override;

    const QList<Event>& Events() const { return m_events; }
    QList<Event> Replies() const;
    QList<Event> Statuses() const;
    // "code:text" of every status, in order.
    QStringList StatusLines() const;
    void Clear() { m_events.clear(); }

    // Called after a reply was recorded, inside the channel's call.
    std::function<void(const QByteArray&, const CCmdHeaderData&)> onReply;

private:
    void Status(Kind kind, const QString& text, int code);

    QElapsedTimer m_clock;
    QList<Event> m_events;
};
