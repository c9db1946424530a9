#include "UnusedTcpPort.h"

#include <QHostAddress>
#include <QTcpServer>

quint16 UnusedTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
