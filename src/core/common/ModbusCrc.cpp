#include "core/common/ModbusCrc.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t crc = static_cast<std::uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
        table[n] = crc;
    }
    return table;
}

constexpr auto kTable = MakeTable();

} // namespace

std::uint16_t ModbusCrc16(const char* data, qsizetype length)
{
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ static_cast<unsigned char>(data[i])) & 0xFFu]);
    return crc;
}

bool AppendModbusCrc(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    const std::uint16_t crc = ModbusCrc16(bytes.constData(), bytes.size());
    bytes.append(static_cast<char>(crc & 0xFFu));
    bytes.append(static_cast<char>(crc >> 8));
    return true;
}

bool CheckModbusCrc(const char* data, qsizetype length)
{
    if (length < 3)
        return false;
    const std::uint16_t crc = ModbusCrc16(data, length - 2);
    return static_cast<unsigned char>(data[length - 2]) == (crc & 0xFFu)
        && static_cast<unsigned char>(data[length - 1]) == (crc >> 8);
}
