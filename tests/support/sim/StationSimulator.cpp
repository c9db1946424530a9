/*
 * Owns the stations and every transport built on them. Each pseudo-terminal, accepted connection
 * or dialled connection becomes a SimLink child that gets its stations through Attach and has its
 * requestReceived forwarded as the simulator's own signal. Listening servers are kept with their
 * station list and the links they spawned, so a port can be queried or closed as a unit.
 */
#include "StationSimulator.h"

#include "SimPtyLink.h"
#include "SimSocketLink.h"
#include "SimStation.h"

#include <QTcpServer>
#include <QTcpSocket>

StationSimulator::StationSimulator(QObject* parent)
    : QObject(parent)
{
}

StationSimulator::~StationSimulator()
{
    // Links refer to the stations: let them go first.
    const QObjectList links = children();
    qDeleteAll(links);
}

SimStation* StationSimulator::AddStation(int type, int address)
{
    m_stations.push_back(std::make_unique<SimStation>(type, address));
    return m_stations.back().get();
}

void StationSimulator::Attach(SimLink* link, const QList<SimStation*>& stations)
{
    for (SimStation* station : stations)
        link->AddStation(station);
    connect(link, &SimLink::requestReceived, this, &StationSimulator::requestReceived);
}

SimPtyLink* StationSimulator::OpenPty(const QList<SimStation*>& stations)
{
    auto* link = new SimPtyLink(this);
    if (!link->IsOpen()) {
        delete link;
        return nullptr;
    }
    Attach(link, stations);
    return link;
}

quint16 StationSimulator::ListenTcp(quint16 port, const QList<SimStation*>& stations, const QHostAddress& address)
{
    auto* server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    m_listeners.append({server, stations, {}});
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        // The listener is looked up again on each signal rather than captured, since appending to
        // m_listeners may move its entries.
        for (Listener& listener : m_listeners) {
            if (listener.server != server)
                continue;
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                auto* link = new SimSocketLink(socket, this);
                Attach(link, listener.stations);
                listener.links.append(link);
            }
        }
    });
    // With port 0, this is the port the system picked.
    return server->serverPort();
}

QList<SimSocketLink*> StationSimulator::AcceptedLinks(quint16 port) const
{
    for (const Listener& listener : m_listeners) {
        if (listener.server->serverPort() == port)
            return listener.links;
    }
    return {};
}

void StationSimulator::CloseTcp(quint16 port)
{
    for (qsizetype i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].server->serverPort() != port)
            continue;
        const Listener listener = m_listeners.takeAt(i);
        listener.server->close();
        delete listener.server;
        for (SimSocketLink* link : listener.links)
            delete link;
        return;
    }
}

SimSocketLink* StationSimulator::ConnectTcp(const QHostAddress& host, quint16 port,
                                            const QList<SimStation*>& stations, int reconnectMs)
{
    // Connecting starts in the constructor but completes on the event loop, so the stations are
    // attached before any bytes can arrive.
    auto* link = new SimSocketLink(host, port, reconnectMs, this);
    Attach(link, stations);
    return link;
}
