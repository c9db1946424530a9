#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class SimStation;

// One byte stream to the host (a pseudo-terminal or a TCP connection) and the
// simulated stations on it. Incoming bytes are matched against the request
// frames of its stations; anything else is skipped byte by byte. Replies go
// out through one queue so pieces, delays and heartbeats keep their order.
class SimLink : public QObject
{
    Q_OBJECT

public:
    explicit SimLink(QObject* parent = nullptr);

    // The link answers for these stations; it does not own them.
    void AddStation(SimStation* station);
    QList<SimStation*> Stations() const { return m_stations; }

    // Every request frame recognised on this link, in order.
    QList<QByteArray> Requests() const { return m_requests; }

    // Writes bytes at once (after what is queued), e.g. a heartbeat between replies.
    void SendRaw(const QByteArray& bytes);

    // A dead link that the host has not noticed: what the host writes is lost
    // on the way (neither recognised nor answered) and nothing comes back.
    void SetDead(bool dead) { m_dead = dead; }
    bool IsDead() const { return m_dead; }

    static QByteArray HeartbeatText();

signals:
    void requestReceived(int address, const QByteArray& frame);

protected:
    // Transports hand over what they read and carry out what the queue asks.
    virtual void Receive(const QByteArray& bytes);
    virtual void WriteBytes(const QByteArray& bytes) = 0;
    virtual void DropLink() = 0;
    // Forget half-read requests and queued replies (the connection is gone).
    void ResetStream();

private:
    struct Outgoing
    {
        int delayMs;
        QByteArray bytes;
        bool drop;
    };

    void Answer(SimStation* station, int request);
    // Sends a reply with the station's behaviour (delay, pieces, CRC, heartbeat).
    void SendReply(SimStation* station, QByteArray reply);
    void Queue(int delayMs, const QByteArray& bytes, bool drop = false);
    void SendNext();

    QList<SimStation*> m_stations;
    QList<QByteArray> m_requests;
    QByteArray m_in;
    QList<Outgoing> m_out;
    QTimer m_timer;
    SimStation* m_lastHistory = nullptr;
    bool m_dead = false;
};
