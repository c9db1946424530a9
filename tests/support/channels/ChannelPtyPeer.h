#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <termios.h>

class QSocketNotifier;

// The device end of a serial line for the channel tests: a pseudo-terminal
// pair in raw mode. The channel opens the slave by its path; the test reads
// and writes the master. The peer keeps its own slave descriptor open, so the
// channel may close and reopen its end at will.
class ChannelPtyPeer : public QObject
{
    Q_OBJECT

public:
    // One burst of bytes the channel wrote, with the line settings in force
    // when it arrived.
    struct Arrival
    {
        QByteArray bytes;
        termios line {};
        qint64 atMs = 0;
    };

    explicit ChannelPtyPeer(QObject* parent = nullptr);
    ~ChannelPtyPeer() override;

    bool IsOpen() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }
    // The slave's settings now.
    termios SlaveLine() const;
    void SetSlaveLine(const termios& line);

    void Write(const QByteArray& bytes);
    const QList<Arrival>& Arrivals() const { return m_arrivals; }
    // Everything the channel wrote so far.
    QByteArray Received() const;
    qint64 ElapsedMs() const { return m_clock.elapsed(); }

signals:
    void arrived(const QByteArray& bytes);

private:
    void OnReadable();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier* m_notifier = nullptr;
    QList<Arrival> m_arrivals;
    QElapsedTimer m_clock;
};
