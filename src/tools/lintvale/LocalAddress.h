#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One network interface as the address choice sees it.
struct NetInterfaceInfo
{
    QString name;
    bool up = false;
    bool loopback = false;
    QStringList ipv4;   // in the system's order
};

// The interfaces of this machine, in the system's order.
QList<NetInterfaceInfo> SystemInterfaces();

// The first IPv4 address of the first interface that is up and not loopback;
// "127.0.0.1" when there is none.
QString ChooseLocalIp(const QList<NetInterfaceInfo>& interfaces);

// The host a browser uses for a server bound to bind: the local address for
// "any", the bound address otherwise.
QString BrowseHost(const QString& bind, const QList<NetInterfaceInfo>& interfaces);
// "http://" host [":" port] "/weather/info.asp" (no port for 80; IPv6 in brackets).
QString SiteUrl(const QString& host, quint16 port);
