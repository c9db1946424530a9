/*
 * Data-driven checks of which host address the tool shows for a site, and of the URL it builds
 * from that address. The choose rows pass interface lists to both ChooseLocalIp and BrowseHost,
 * and both must return the same address. Each interface is written as a name, an up flag, a
 * loopback flag and its IPv4 addresses. The url rows pass a host and a port to SiteUrl.
 * Q_DECLARE_METATYPE lets the interface list travel through a QTest data column.
 */
#include "TestRegistry.h"

#include "tools/lintvale/LocalAddress.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<NetInterfaceInfo>)

// The address the tool shows: which interface it takes, and how the address is written.
class TestLocalAddress : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void url_data();
    void url();
};

void TestLocalAddress::choose_data()
{
    QTest::addColumn<QList<NetInterfaceInfo>>("interfaces");
    QTest::addColumn<QString>("ip");
    using L = QList<NetInterfaceInfo>;
    // With no interfaces, or none that qualifies, the answer is the loopback address 127.0.0.1.
    QTest::newRow("none") << L{} << u"127.0.0.1"_s;
    QTest::newRow("loopback only") << L{{u"lo"_s, true, true, {u"127.0.0.1"_s}}} << u"127.0.0.1"_s;
    QTest::newRow("first up non-loopback")
        << L{{u"lo"_s, true, true, {u"127.0.0.1"_s}},
             {u"eth0"_s, true, false, {u"192.168.1.20"_s, u"10.1.1.1"_s}},
             {u"wlan0"_s, true, false, {u"172.16.0.9"_s}}}
        << u"192.168.1.20"_s;
    QTest::newRow("down interface skipped")
        << L{{u"eth0"_s, false, false, {u"192.168.1.20"_s}}, {u"eth1"_s, true, false, {u"10.0.0.7"_s}}}
        << u"10.0.0.7"_s;
    QTest::newRow("interface without IPv4 skipped")
        << L{{u"eth0"_s, true, false, {}}, {u"eth1"_s, true, false, {u""_s, u"10.0.0.8"_s}}} << u"10.0.0.8"_s;
    // A 127.x address is not taken even on an interface not flagged loopback, so the answer falls
    // back to 127.0.0.1.
    QTest::newRow("loopback address on another interface")
        << L{{u"dummy0"_s, true, false, {u"127.0.0.2"_s}}} << u"127.0.0.1"_s;
}

void TestLocalAddress::choose()
{
    QFETCH(QList<NetInterfaceInfo>, interfaces);
    QFETCH(QString, ip);
    QCOMPARE(ChooseLocalIp(interfaces), ip);
    QCOMPARE(BrowseHost(u"0.0.0.0"_s, interfaces), ip);
}

void TestLocalAddress::url_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("url");
    // Port 80 is left out of the URL; any other port, such as 8080, follows the host after a
    // colon, and an IPv6 host is wrapped in brackets.
    QTest::newRow("port 80") << u"192.168.1.20"_s << 80 << u"http://192.168.1.20/weather/info.asp"_s;
    QTest::newRow("default port") << u"192.168.1.20"_s << 8080 << u"http://192.168.1.20:8080/weather/info.asp"_s;
    QTest::newRow("IPv6") << u"fe80::1"_s << 8080 << u"http://[fe80::1]:8080/weather/info.asp"_s;
}

void TestLocalAddress::url()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, url);
    // The int column is narrowed to quint16 for SiteUrl; every row fits in that range.
    QCOMPARE(SiteUrl(host, quint16(port)), url);
}

CORVANE_TEST(TestLocalAddress)
#include "tst_localaddress.moc"
