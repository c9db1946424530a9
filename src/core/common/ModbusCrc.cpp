/*
 * Appends the CRC-16/MODBUS of a frame being built, low byte then high byte.
 */
#include "core/common/ModbusCrc.h"

bool AppendModbusCrc(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    const std::uint16_t crc = ModbusCrc16(bytes.constData(), bytes.size());
    bytes.append(static_cast<char>(crc & 0xFFu));
    bytes.append(static_cast<char>(crc >> 8));
    return true;
}
