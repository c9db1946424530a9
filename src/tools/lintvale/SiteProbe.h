#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

class QTimer;

// Asks, without blocking, whether our site server answers on an address and
// port: one HTTP request, and the reply must carry the site server's own
// name. A port that refuses, a reply of another server and a listener that
// stays silent are all "not our site". GUI-thread object.
class SiteProbe : public QObject
{
    Q_OBJECT

public:
    enum class Answer { Ours, Nothing, Other };

    explicit SiteProbe(QObject* parent = nullptr);

    // Starts a check; a check still running is dropped. Ends with checked().
    void Check(const QString& address, quint16 port, int timeoutMs = 2000);
    bool Busy() const { return m_socket != nullptr; }
    // Drops a check still running: its answer is never given.
    void Cancel();

signals:
    void checked(SiteProbe::Answer answer);

private:
    void Finish(Answer answer);
    void Drop();

    QPointer<QTcpSocket> m_socket;
    QTimer* m_timeout = nullptr;
    QByteArray m_reply;
    bool m_connected = false;
};
