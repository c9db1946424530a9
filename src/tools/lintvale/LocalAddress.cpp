/*
 * Picks the host a browser should use for the site and builds its URL. SystemInterfaces reads the
 * machine's interfaces from Qt; the other functions take the interfaces as a list, so any set can
 * be passed in.
 */
#include "tools/lintvale/LocalAddress.h"

#include <QHostAddress>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

QList<NetInterfaceInfo> SystemInterfaces()
{
    QList<NetInterfaceInfo> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        NetInterfaceInfo info;
        info.name = i.name();
        // An interface counts as up only when both the up and running flags are set.
        info.up = i.flags().testFlag(QNetworkInterface::IsUp) && i.flags().testFlag(QNetworkInterface::IsRunning);
        info.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4.append(e.ip().toString());
        }
        out.append(info);
    }
    return out;
}

QString ChooseLocalIp(const QList<NetInterfaceInfo>& interfaces)
{
    for (const NetInterfaceInfo& i : interfaces) {
        if (!i.up || i.loopback)
            continue;
        for (const QString& ip : i.ipv4) {
            const QHostAddress address(ip);
            if (!ip.isEmpty() && address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return ip;
        }
    }
    return u"127.0.0.1"_s;
}

QString BrowseHost(const QString& bind, const QList<NetInterfaceInfo>& interfaces)
{
    const QHostAddress address(bind);
    // A bind that does not parse as an address also falls back to a local address.
    if (address.isNull() || address == QHostAddress::AnyIPv4 || address == QHostAddress::Any
        || address == QHostAddress::AnyIPv6)
        return ChooseLocalIp(interfaces);
    return address.toString();
}

QString SiteUrl(const QString& host, quint16 port)
{
    const bool v6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    QString url = u"http://"_s + (v6 ? u'[' + host + u']' : host);
    if (port != 80)
        url += u':' + QString::number(port);
    return url + u"/weather/info.asp"_s;
}
