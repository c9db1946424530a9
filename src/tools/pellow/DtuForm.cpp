/*
 * Turns the form's text boxes into the data unit's two parameter blocks and back again. Block 1 is
 * 62 bytes and block 2 is 42. Words are stored low byte first, addresses as four bytes, and texts
 * as zero-padded ASCII. Get_Table_Data rejects any box the block cannot carry and appends the
 * checksum. ShowTableData decodes into a copy and commits only a whole block. DtuEntry holds the
 * per-key and on-leave rules of the number boxes.
 */
#include "tools/pellow/DtuForm.h"

#include "tools/pellow/Define.h"

using namespace Qt::StringLiterals;

namespace {

// The defaults that belong to an installation; the network operator's own
// names for the rest.
const QString kDefaultDomain = u"corvane.dyndns.org"_s;
const std::array<QString, 4> kDefaultServer{u"192"_s, u"168"_s, u"1"_s, u"100"_s};
const QString kDefaultSms = u"+8613800100500"_s;
const std::array<QString, 4> kDefaultDns1{u"211"_s, u"136"_s, u"17"_s, u"107"_s};
const std::array<QString, 4> kDefaultDns2{u"211"_s, u"136"_s, u"20"_s, u"203"_s};

// Val(): the number at the start of the text, 0 when there is none.
long long LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    // The sign is read only at the very start: "-3" gives -3, "12abc" gives 12, and "" or "abc"
    // gives 0.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    long long value = 0;
    // Only ASCII digits count. Parsing stops once the value passes 1000000, so a long run of
    // digits cannot overflow, and the result still fails every range check.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        value = value * 10 + t[i].digitValue();
        if (value > 1000000)
            break;
    }
    return negative ? -value : value;
}

// A whole number box: digits only, fitting 16 bits.
std::optional<quint16> Word(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // toUInt rejects signs other than a leading one, letters and spaces inside the text. For
    // example, "70000" passes it but fails the 16-bit check.
    const uint value = t.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

bool PutWord(QByteArray& block, int offset, const QString& text)
{
    const std::optional<quint16> w = Word(text);
    if (!w)
        return false;
    // Low byte first: 2001 (0x07D1) is stored as 0xD1, 0x07.
    block[offset] = static_cast<char>(*w & 0xFF);
    block[offset + 1] = static_cast<char>(*w >> 8);
    return true;
}

bool PutAddress(QByteArray& block, int offset, const std::array<QString, 4>& boxes)
{
    for (int i = 0; i < 4; ++i) {
        // Each of the four boxes must read as 0 to 255. Since LeadingNumber ignores trailing text,
        // "192x" is accepted as 192.
        const long long n = LeadingNumber(boxes[static_cast<size_t>(i)]);
        if (n < 0 || n > 255)
            return false;
        block[offset + i] = static_cast<char>(n);
    }
    return true;
}

// One byte per character: only what the code page writes in one byte.
bool PutText(QByteArray& block, int offset, int width, const QString& text)
{
    const QString t = text.trimmed();
    // Bytes after a shorter text keep the zeros of the freshly built block, so the field is
    // zero-padded. A text longer than the field, or any non-ASCII character, rejects the block.
    if (t.size() > width)
        return false;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].unicode() >= 0x80)
            return false;
        block[offset + i] = static_cast<char>(t[i].unicode());
    }
    return true;
}

QString GetText(const QByteArray& block, int offset, int width)
{
    QByteArray bytes = block.mid(offset, width);
    // A field that is full to its width has no terminator and is taken whole.
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromLatin1(bytes);
}

QString GetWord(const QByteArray& block, int offset)
{
    const auto lo = static_cast<unsigned char>(block[offset]);
    const auto hi = static_cast<unsigned char>(block[offset + 1]);
    return QString::number(lo | (hi << 8));
}

void GetAddress(const QByteArray& block, int offset, std::array<QString, 4>& boxes)
{
    for (int i = 0; i < 4; ++i)
        boxes[static_cast<size_t>(i)] = QString::number(static_cast<unsigned char>(block[offset + i]));
}

} // namespace

DtuForm::DtuForm()
{
    SetDefaults1();
    SetDefaults2();
}

QStringList DtuForm::BaudItems()
{
    return {u"300"_s, u"600"_s, u"1200"_s, u"2400"_s, u"4800"_s,
            u"9600"_s, u"19200"_s, u"38400"_s, u"57600"_s, u"115200"_s};
}

QStringList DtuForm::ConnectionItems()
{
    return {u"UDP"_s, u"TCP"_s};
}

void DtuForm::SetDefaults1()
{
    Option1 = true;
    Text1[4] = kDefaultDomain;
    Text4 = kDefaultServer;
    Text1[1] = u"2001"_s;
    Text1[2] = u"500"_s;
    Text1[3] = u"1300"_s;
    Combo1 = BaudItems()[5];
    Combo2 = ConnectionItems()[0];
    Text7 = kDefaultSms;
}

void DtuForm::SetDefaults2()
{
    Text5 = kDefaultDns1;
    Text6 = kDefaultDns2;
    Text2[3] = u"heartbeat!"_s;
    Text2[4] = u"40"_s;
    Text2[5] = u"360"_s;
    Text2[6] = u"CMNET"_s;
    Check1 = false;
    Text3 = u"30"_s;
}

std::optional<QByteArray> DtuForm::Get_Table_Data(int table) const
{
    const int length = Dtu::TableLength(table);
    if (length == 0)
        return std::nullopt;
    // Block 1 layout: byte 0 is the domain or IP choice, 2 to 33 the domain, 34 to 37 the server
    // address, 38, 40 and 42 the port, trigger time and packet length, 44 the baud index, 45 UDP
    // (0) or TCP (1), and 46 to 61 the SMS number. Byte 1 stays 0.
    QByteArray block(length, '\0');
    bool ok = true;
    if (table == 1) {
        block[0] = Option1 ? 1 : 0;
        // Baud is the position in BaudItems. A text not in the list gives -1 and fails the chain
        // below.
        const int baud = BaudItems().indexOf(Combo1);
        ok = PutText(block, 2, 32, Text1[4]) && PutAddress(block, 34, Text4) && PutWord(block, 38, Text1[1])
            && PutWord(block, 40, Text1[2]) && PutWord(block, 42, Text1[3]) && baud >= 0
            && PutText(block, 46, 16, Text7);
        // These bytes are written even when the chain failed, but that block is then never
        // returned.
        block[44] = static_cast<char>(baud);
        block[45] = Combo2 == u"TCP"_s ? 1 : 0;
    } else {
        // Block 2 layout: 0 is the reconnect interval, 2 to 5 and 6 to 9 the DNS servers, 10 to 21
        // the heartbeat text, 22 the heartbeat interval, 24 to 38 the APN, 39 the wake-up flag,
        // and 40 the wake-up minutes.
        ok = PutWord(block, 0, Text2[5]) && PutAddress(block, 2, Text5) && PutAddress(block, 6, Text6)
            && PutText(block, 10, 12, Text2[3]) && PutWord(block, 22, Text2[4]) && PutText(block, 24, 15, Text2[6])
            && PutWord(block, 40, Text3);
        block[39] = Check1 ? 1 : 0;
    }
    if (!ok)
        return std::nullopt;
    // The checksum is one extra byte, so blocks go out as 63 or 43 bytes.
    return block + char(Dtu::Checksum(block));
}

bool DtuForm::ShowTableData(int table, const QByteArray& data)
{
    const int length = Dtu::TableLength(table);
    // Only the first length bytes are decoded. A longer buffer is accepted.
    if (length == 0 || data.size() < length)
        return false;
    // Decoded whole into a copy first: a block that cannot be shown changes nothing.
    DtuForm shown = *this;
    if (table == 1) {
        const int baud = static_cast<unsigned char>(data[44]);
        // BaudItems has 10 entries, so any index byte of 10 or more rejects the whole block.
        if (baud >= BaudItems().size())
            return false;
        // Either of the first two bytes being nonzero selects the domain name.
        shown.Option1 = data[0] != 0 || data[1] != 0;
        shown.Text1[4] = GetText(data, 2, 32);
        GetAddress(data, 34, shown.Text4);
        shown.Text1[1] = GetWord(data, 38);
        shown.Text1[2] = GetWord(data, 40);
        shown.Text1[3] = GetWord(data, 42);
        shown.Combo1 = BaudItems()[baud];
        // Only the value 1 means TCP, and every other byte shows as UDP. The wake-up flag likewise
        // needs exactly 1.
        shown.Combo2 = data[45] == 1 ? u"TCP"_s : u"UDP"_s;
        shown.Text7 = GetText(data, 46, 16);
    } else {
        shown.Text2[5] = GetWord(data, 0);
        GetAddress(data, 2, shown.Text5);
        GetAddress(data, 6, shown.Text6);
        shown.Text2[3] = GetText(data, 10, 12);
        shown.Text2[4] = GetWord(data, 22);
        shown.Text2[6] = GetText(data, 24, 15);
        shown.Check1 = data[39] == 1;
        shown.Text3 = GetWord(data, 40);
    }
    *this = shown;
    return true;
}

namespace DtuEntry {

bool KeyAccepted(QChar key, bool backspace)
{
    return backspace || (key >= u'0' && key <= u'9');
}

QString OnLeave(const QString& text, const Rule& rule)
{
    bool ok = false;
    // Text that is not a whole number counts as 0. For example, with kPacket, "" becomes "1" and
    // "2000" becomes "1300".
    const long long value = text.trimmed().toLongLong(&ok);
    const long long number = ok ? value : 0;
    // The upper bound is checked first. A bound of -1 is skipped, so with kPort an empty box stays
    // empty.
    if (rule.high >= 0 && number > rule.high)
        return QString::number(rule.high);
    if (rule.low >= 0 && number < rule.low)
        return QString::number(rule.low);
    // A text that is within range is returned unchanged, not rewritten as a number.
    return text;
}

} // namespace DtuEntry
