#pragma once

#include <QByteArray>
#include <cstdint>

// CRC-16/MODBUS: start 0xFFFF, reflected polynomial 0xA001, no final XOR.
std::uint16_t ModbusCrc16(const char* data, qsizetype length);

// Appends the CRC of the whole array, low byte first. An empty array stays
// empty and yields false.
bool AppendModbusCrc(QByteArray& bytes);

// The receiver's check: the last two bytes must be the CRC (low byte first) of
// everything before them. Fewer than three bytes never pass.
bool CheckModbusCrc(const char* data, qsizetype length);
inline bool CheckModbusCrc(const QByteArray& frame)
{
    return CheckModbusCrc(frame.constData(), frame.size());
}
