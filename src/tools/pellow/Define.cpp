/*
 * Holds the data unit's protocol helpers: the two block lengths, filled lazily into a table, the
 * modulo-256 checksum, and the mapping from port names to serial devices. OpenCommPort opens the
 * mapped device at the chosen baud rate with 8 data bits, no parity, one stop bit and no flow
 * control.
 */
#include "tools/pellow/Define.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace Dtu {

namespace {

std::array<int, 3> g_tableLengths{};

} // namespace

void InitTableLengths()
{
    g_tableLengths = {0, 62, 42};
}

int TableLength(int block)
{
    // An unfilled table has 0 at index 1, so the first call fills it. For example, TableLength(1)
    // gives 62, while TableLength(0) and TableLength(3) give 0.
    if (g_tableLengths[1] == 0)
        InitTableLengths();
    return block == 1 || block == 2 ? g_tableLengths[static_cast<size_t>(block)] : 0;
}

unsigned char Checksum(const QByteArray& data)
{
    unsigned sum = 0;
    for (const char c : data)
        sum += static_cast<unsigned char>(c);
    // For example, bytes 0xFF and 0x02 sum to 0x101, which gives checksum 0x01.
    return static_cast<unsigned char>(sum & 0xFF);
}

QString PortDevice(const QString& name)
{
    const QString n = name.trimmed();
    if (n.startsWith(u'/'))
        return n;
    // The test is case-insensitive: "com3" maps to /dev/ttyS2. "COM7", "COM10" and any other text
    // give an empty string, which OpenCommPort rejects.
    if (n.size() == 4 && n.startsWith(u"COM"_s, Qt::CaseInsensitive) && n[3] >= u'1' && n[3] <= u'6')
        return u"/dev/ttyS"_s + QString::number(n[3].digitValue() - 1);
    return {};
}

QStringList PortNames()
{
    QStringList names;
    for (int i = 1; i <= 6; ++i)
        names.append(u"COM"_s + QString::number(i));
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        // /dev/ttyS devices are left out here because COM1 to COM6 already cover them. contains()
        // keeps a device from being listed twice.
        if (!path.startsWith(u"/dev/ttyS"_s) && !names.contains(path))
            names.append(path);
    }
    return names;
}

QStringList PcBaudRates()
{
    return {u"300"_s, u"600"_s, u"1200"_s, u"2400"_s, u"4800"_s, u"9600"_s,
            u"19200"_s, u"38400"_s, u"43000"_s, u"56000"_s, u"57600"_s, u"115200"_s};
}

bool OpenCommPort(QSerialPort& port, const QString& name, int baud, QString* error)
{
    const QString device = PortDevice(name);
    if (device.isEmpty()) {
        // With no device to open, the error text is the name that was given.
        if (error)
            *error = name;
        return false;
    }
    if (port.isOpen())
        port.close();
    port.setPortName(device);
    port.setReadBufferSize(1024);
    // The chain stops at the first setting that fails, and the port is closed again below.
    const bool ok = port.open(QIODevice::ReadWrite) && port.setBaudRate(baud) && port.setDataBits(QSerialPort::Data8)
        && port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop)
        && port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        if (error)
            *error = device + u": "_s + port.errorString();
        port.close();
    }
    return ok;
}

} // namespace Dtu
