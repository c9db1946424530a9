#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSerialPort;

// The data unit's configuration protocol: command bytes, the two parameter
// blocks' lengths and checksum, and the serial line it runs on.
namespace Dtu {

inline constexpr char kConfigRequest = 0x63;
inline constexpr unsigned char kConfigAnswer = 0x01;
inline constexpr unsigned char kReadBase = 0xE0;  // + block number
inline constexpr unsigned char kWriteBase = 0xD0; // + block number
inline constexpr unsigned char kWriteFailed = 0x02;
// Units answer a good write with 0x00 or 0x01; any other status byte is no success.
inline constexpr unsigned char kWriteDone = 0x01;
inline constexpr unsigned char kWriteDoneAlt = 0x00;

// The block-length table: L(1) = 62, L(2) = 42; 0 for any other number.
void InitTableLengths();
int TableLength(int block);

// Sum of the bytes modulo 256.
unsigned char Checksum(const QByteArray& data);

// Serial device of a port name: "COM1" to "COM6" stand for the first six
// on-board ports (/dev/ttyS0 ...), a path names its device itself.
QString PortDevice(const QString& name);
// Port names offered: COM1 to COM6, then the serial devices present (USB adapters).
QStringList PortNames();
// The PC's baud rates offered in the port form.
QStringList PcBaudRates();

// Opens the port at baud,n,8,1, raw bytes. False with the port's error text
// when it cannot be opened.
bool OpenCommPort(QSerialPort& port, const QString& name, int baud, QString* error = nullptr);

} // namespace Dtu
