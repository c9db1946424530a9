#include "UnusedTcpPort.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

quint16 UnusedTcpPort()
{
    // Below the kernel's range for outgoing connections (32768 on), so that
    // no connection another test opens meanwhile takes it before the caller
    // listens on it, as a port the kernel handed out and took back may be.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(10000, 32000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
