/*
 * Computes the CRC bit by bit. Each byte is XORed into the low end of a register that starts at
 * 0xFFFF, then shifted right eight times, with 0xA001 XORed in whenever a 1 drops out. WithSimCrc
 * appends the result low byte first.
 */
#include "SimCrc.h"

quint16 SimCrc16(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = crc & 1u;
            crc = static_cast<quint16>(crc >> 1);
            if (lsb)
                crc ^= 0xA001;
        }
    }
    return crc;
}

QByteArray WithSimCrc(QByteArray bytes)
{
    const quint16 crc = SimCrc16(bytes);
    bytes.append(static_cast<char>(crc & 0xFF));
    bytes.append(static_cast<char>(crc >> 8));
    return bytes;
}
