#pragma once

// Device replies written by hand. Every CRC was worked out offline with an
// independent bitwise CRC-16/MODBUS; none comes from the code under test.

#include <QByteArray>

#include <initializer_list>
#include <utility>

namespace fixtures {

inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// `size` bytes: zeros, the hex pieces at their offsets, the CRC in the last two.
inline QByteArray Frame(int size, std::initializer_list<std::pair<int, const char*>> pieces, const char* crc)
{
    QByteArray bytes(size - 2, '\0');
    for (const auto& [offset, hex] : pieces) {
        const QByteArray piece = QByteArray::fromHex(hex);
        bytes.replace(offset, piece.size(), piece);
    }
    return bytes + QByteArray::fromHex(crc);
}

// The same reply with one byte changed, so its CRC no longer fits.
inline QByteArray Corrupt(QByteArray reply, int at = 3)
{
    reply[at] = static_cast<char>(reply[at] ^ 0x5A);
    return reply;
}

// ---- family B: 16 words high byte first ----
// 250, 0x7FFF, 0x8000, -1, 3657, 3599, -305, 7200, 0x7FFF, 1 … 7
constexpr const char* kWordsB = "00FA 7FFF 8000 FFFF 0E49 0E0F FECF 1C20 7FFF 0001 0002 0003 0004 0005 0006 0007";

inline QByteArray B38()
{
    return Hex("01030040 00FA 7FFF 8000 FFFF 0E49 0E0F FECF 1C20 7FFF 0001 0002 0003 0004 0005 0006 0007 14AB");
}
inline QByteArray B69()
{
    return Frame(69, {{0, "01030040"}, {4, kWordsB}, {36, "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}}, "DE08");
}
inline QByteArray B70()
{
    return Frame(70, {{0, "01030040"}, {4, kWordsB}, {36, "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}}, "0814");
}
inline QByteArray B71()
{
    return Frame(71, {{0, "01030040"}, {4, kWordsB}, {36, "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}}, "958A");
}
// Evaporation station: actuator states 02 00 01 at 36 … 38, switches 0x05 at 40.
inline QByteArray Z72()
{
    return Frame(72, {{0, "01030044"}, {4, kWordsB}, {36, "020001FF05"}}, "743A");
}

// History records: 2024-06-15 12:30 with the words above; S=A5 T=47 with 1 in
// every word; 2000-12-31 23:59 (T=0C) with 0x7FFF in every word.
constexpr const char* kRecB0 = "18060F0C1E 00FA 7FFF 8000 FFFF 0E49 0E0F FECF 1C20 7FFF 0001 0002 0003 0004 0005 0006 0007";
constexpr const char* kRecB1 = "A547010000 0001000100010001000100010001000100010001000100010001000100010001";
constexpr const char* kRecB2 = "000C1F173B 7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF7FFF";

inline QByteArray BHistory(const char* count, const char* crc)
{
    return Frame(1044, {{0, "01030412"}, {4, count}, {6, kRecB0}, {43, kRecB1}, {80, kRecB2}}, crc);
}
inline QByteArray BHistory30() { return BHistory("001E", "2EAF"); }
inline QByteArray BHistory3() { return BHistory("0003", "77ED"); }
inline QByteArray BHistory0() { return BHistory("0000", "C71F"); }
// 1,100 bytes, count 30: record 29 starts at 1079 and only its first seven
// words lie before the CRC.
inline QByteArray BHistoryLong()
{
    return Frame(1100, {{0, "01030412"}, {4, "001E"}, {6, kRecB0}, {1079, "1806010203 0001000200030004000500060007"}},
                 "6ABC");
}

// ---- family A: two words low byte first ----
inline QByteArray ART() { return Hex("0101 0004 2C01 7201 DCF7"); }          // 300, 370
inline QByteArray ART9() { return Hex("0101 0004 2C01 72 4B5D"); }
inline QByteArray ART12() { return Hex("0101 0004 2C01 7201 AABB 2795"); }   // CRC over the first ten

constexpr const char* kRecA0 = "18060F0C1E 2C01 7201"; // 2024-06-15 12:30, 300, 370
constexpr const char* kRecA1 = "18060F0D00 FF7F 6801"; // 13:00, 0x7FFF, 360

inline QByteArray AHistory(const char* count, const char* crc)
{
    return Frame(511, {{0, "010301FB"}, {4, count}, {5, kRecA0}, {14, kRecA1}}, crc);
}
inline QByteArray AHistory200() { return AHistory("C8", "CDC3"); }
inline QByteArray AHistory1() { return AHistory("01", "0945"); }
inline QByteArray AHistory0() { return AHistory("00", "633F"); }
// Two bytes over: record 56 would start at 509, its time bytes running past the reply.
inline QByteArray AHistory513()
{
    return Frame(513, {{0, "010301FB"}, {4, "C8"}, {5, kRecA0}, {14, kRecA1}, {509, "1806"}}, "9EC3");
}
// Three bytes over: record 56 starts at 509, its time reaches into the CRC, no word fits.
inline QByteArray AHistory514()
{
    return Frame(514, {{0, "010301FB"}, {4, "C8"}, {5, kRecA0}, {14, kRecA1}, {509, "18060F"}}, "02AC");
}

// ---- family C: words high byte first ----
inline QByteArray HandlerRT() { return Hex("010308 00FA 016D FF38 7FFF B269"); } // 250, 365, -200, 0x7FFF
inline QByteArray HandlerHistory()
{
    return Frame(501, {{0, "010301F0"}, {4, "02"}, {5, "18060F0C1E 00FA 016D FF38 0E49"},
                       {18, "18060F0D00 7FFF 0001 0002 0003"}}, "7E9A");
}

// Words 1 … 7, then D/F of the latitude, D/F of the longitude, the 32-bit value.
constexpr const char* kPortable1 = "0001 0002 0E49 0004 0005 0006 0007 0C2B 09A4 0C2B 09A5 0001 86A0";
constexpr const char* kPortable2 = "0001 0002 0003 0004 0005 0006 0007 7FFF 7FFF 7FFF 7FFF 7FFF 7FFF";
inline QByteArray PortableRT1()
{
    return Hex("01031A 0001 0002 0E49 0004 0005 0006 0007 0C2B 09A4 0C2B 09A5 0001 86A0 A9A4");
}
inline QByteArray PortableRT2()
{
    return Hex("01031A 0001 0002 0003 0004 0005 0006 0007 7FFF 7FFF 7FFF 7FFF 7FFF 7FFF 4DE2");
}
inline QByteArray PortableRT3()
{
    return Hex("01031A 0001 0002 0003 0004 0005 0006 0007 0C2B 0000 0C2B 0001 FFFF FFFF 7BA2");
}
inline QByteArray PortableHistory()
{
    return Frame(503, {{0, "010301F4"}, {4, "02"}, {5, "18060F0C1E"}, {10, kPortable1}, {36, "18060F0D00"},
                       {41, kPortable2}}, "109B");
}

inline QByteArray MenviRT() { return Hex("010310 0001 0002 0003 0004 0005 0006 0007 016D B323"); }
inline QByteArray MenviHistory(const char* count, const char* crc)
{
    return Frame(511, {{0, "010301FB"}, {4, count}, {5, "18060F0C1E 0001 0002 0003 0004 0005 0006 0007 016D"}}, crc);
}
inline QByteArray MenviHistory24() { return MenviHistory("18", "F21D"); }
inline QByteArray MenviHistory100() { return MenviHistory("64", "5A56"); }

inline QByteArray SoilRT() { return Hex("010304 012C FF9C 7B9F"); } // 300, -100
inline QByteArray SoilHistory()
{
    return Frame(511, {{0, "010301FB"}, {4, "C8"}, {5, "18060F0C1E 012C FF9C"}, {14, "18060F0D00 0001 0002"}}, "8571");
}

} // namespace fixtures
