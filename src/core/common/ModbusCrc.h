#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ModbusCrcDetail {

// kTables[k][n]: the register after byte n followed by k zero bytes, from 0.
// kTables[0] is the classic byte table; the others let eight bytes be folded
// in with independent look-ups, so the chain from one byte to the next is
// short.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables MakeTables()
{
    Tables t{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t[0][n] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < t.size(); ++k) {
        for (unsigned n = 0; n < 256; ++n) {
            const unsigned prev = t[k - 1][n];
            t[k][n] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFFu]);
        }
    }
    return t;
}

inline constexpr Tables kTables = MakeTables();

} // namespace ModbusCrcDetail

// CRC-16/MODBUS: start 0xFFFF, reflected polynomial 0xA001, no final XOR.
inline std::uint16_t ModbusCrc16(const char* data, qsizetype length)
{
    const auto& t = ModbusCrcDetail::kTables;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Kept in a full-width register; it never exceeds 0xFFFF.
    unsigned crc = 0xFFFF;
    for (; length >= 8; length -= 8, p += 8) {
        crc ^= p[0] | (p[1] << 8);
        crc = t[7][crc & 0xFFu] ^ t[6][crc >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]]
            ^ t[1][p[6]] ^ t[0][p[7]];
    }
    // The tail in four- and two-byte folds: most replies are shorter than
    // eight bytes or end a few bytes past a multiple of eight, and each fold
    // waits on one look-up where byte by byte waits on one per byte.
    if (length >= 4) {
        crc ^= p[0] | (p[1] << 8);
        crc = t[3][crc & 0xFFu] ^ t[2][crc >> 8] ^ t[1][p[2]] ^ t[0][p[3]];
        length -= 4;
        p += 4;
    }
    if (length >= 2) {
        crc ^= p[0] | (p[1] << 8);
        crc = t[1][crc & 0xFFu] ^ t[0][crc >> 8];
        length -= 2;
        p += 2;
    }
    if (length > 0)
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFFu];
    return static_cast<std::uint16_t>(crc);
}

// Appends the CRC of the whole array, low byte first. An empty array stays
// empty and yields false.
bool AppendModbusCrc(QByteArray& bytes);

// The receiver's check: the last two bytes must be the CRC (low byte first) of
// everything before them. Fewer than three bytes never pass.
inline bool CheckModbusCrc(const char* data, qsizetype length)
{
    if (length < 3)
        return false;
    const std::uint16_t crc = ModbusCrc16(data, length - 2);
    return static_cast<unsigned char>(data[length - 2]) == (crc & 0xFFu)
        && static_cast<unsigned char>(data[length - 1]) == (crc >> 8);
}

inline bool CheckModbusCrc(const QByteArray& frame)
{
    return CheckModbusCrc(frame.constData(), frame.size());
}
