#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What the main form's controls hold, as texts, and how they become the data
// unit's two parameter blocks and back. The windows show this and write every
// edit into it; everything here runs headless.
struct DtuForm
{
    // Tab "基本配置" (block 1). Text1 and Text2 keep the control-array indexes.
    bool Option1 = true;                 // domain name (else Option2: IP address)
    std::array<QString, 5> Text1;        // 1 port, 2 trigger time, 3 packet length, 4 domain name
    std::array<QString, 4> Text4;        // server IP address, first number first
    QString Combo1;                      // baud rate of the unit's port (text of the box)
    QString Combo2;                      // "UDP" or "TCP"
    QString Text7;                       // SMS centre number
    // Tab "高级配置" (block 2).
    std::array<QString, 4> Text5;        // first DNS server
    std::array<QString, 4> Text6;        // second DNS server
    std::array<QString, 7> Text2;        // 3 heartbeat text, 4 heartbeat interval, 5 reconnect interval, 6 APN
    bool Check1 = false;                 // wake-up by telephone call
    QString Text3;                       // minutes of connection after a wake-up

    DtuForm();

    void SetDefaults1(); // Command1
    void SetDefaults2(); // Command2

    // The L data bytes of the block and its checksum; nothing when a box holds
    // what the block cannot carry.
    std::optional<QByteArray> Get_Table_Data(int table) const;
    // Puts a block's fields into the controls; false, changing nothing, when
    // the block cannot be shown (a baud rate index outside the list).
    bool ShowTableData(int table, const QByteArray& data);

    static QStringList BaudItems();      // Combo1's items, positions 0 to 9
    static QStringList ConnectionItems(); // "UDP", "TCP"
};

// The entry rules of the number boxes.
namespace DtuEntry {

struct Rule
{
    int maxLength;
    int low;   // -1: no lower correction
    int high;  // -1: no upper correction
};

inline constexpr Rule kPort{5, -1, 65535};       // Text1(1)
inline constexpr Rule kTrigger{5, 10, 65535};    // Text1(2)
inline constexpr Rule kPacket{4, 1, 1300};       // Text1(3)
inline constexpr Rule kInterval{4, 10, 3600};    // Text2(4), Text2(5)
inline constexpr Rule kWakeMinutes{3, 1, -1};    // Text3

// A key press in a digits-only box: 0 to 9 and Backspace pass.
bool KeyAccepted(QChar key, bool backspace);
// The box's text when it loses the focus (its value as a number, no number 0).
QString OnLeave(const QString& text, const Rule& rule);

} // namespace DtuEntry
