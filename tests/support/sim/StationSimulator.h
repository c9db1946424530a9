#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class QTcpServer;
class SimLink;
class SimPtyLink;
class SimSocketLink;
class SimStation;

// Plays stations of the nine device types on the Qt event loop, beside the
// code under test: over pseudo-terminals (serial stations), on listening TCP
// ports (the host connects) and over TCP connections it opens itself (a data
// unit dialling in to the host's server port).
class StationSimulator : public QObject
{
    Q_OBJECT

public:
    explicit StationSimulator(QObject* parent = nullptr);
    ~StationSimulator() override;

    // A station, owned by the simulator; put it on one or more transports.
    SimStation* AddStation(int type, int address);

    // A pseudo-terminal carrying these stations (one serial bus); null when
    // no pair could be opened.
    SimPtyLink* OpenPty(const QList<SimStation*>& stations);

    // Listens on the port (0: any free one) and serves every connection the
    // host opens with these stations. Returns the port, 0 on failure.
    quint16 ListenTcp(quint16 port, const QList<SimStation*>& stations,
                      const QHostAddress& address = QHostAddress::LocalHost);
    // The connections accepted so far on a port opened with ListenTcp.
    QList<SimSocketLink*> AcceptedLinks(quint16 port) const;
    // Stops listening on the port and closes its connections.
    void CloseTcp(quint16 port);

    // Connects to the host's port, as a data unit does, reconnecting after
    // reconnectMs when the connection fails or ends (never when negative).
    SimSocketLink* ConnectTcp(const QHostAddress& host, quint16 port, const QList<SimStation*>& stations,
                              int reconnectMs = 1000);

signals:
    // A request frame a station recognised, on any transport.
    void requestReceived(int address, const QByteArray& frame);

private:
    struct Listener
    {
        QTcpServer* server;
        QList<SimStation*> stations;
        QList<SimSocketLink*> links;
    };

    void Attach(SimLink* link, const QList<SimStation*>& stations);

    std::vector<std::unique_ptr<SimStation>> m_stations;
    QList<Listener> m_listeners;
};
