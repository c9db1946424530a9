#pragma once

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback server that accepts every connection and never says a word: a
// database server that does not answer.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                m_held << socket;
        });
    }

private:
    QList<QTcpSocket*> m_held;
};
