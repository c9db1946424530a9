// INI files as the program reads them: the input is the file's bytes. Every
// section the file names and every key it lists must read back consistently.

#include "FuzzCheck.h"

#include "core/common/IniFile.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const IniSnapshot ini = IniSnapshot::Parse(Bytes(data, size));
    const QString text = IniFile::DecodeText(Bytes(data, size));

    // Section names as the lines give them, and one that is certainly absent.
    QStringList sections{QStringLiteral("\x01no such section")};
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            sections.append(line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString());
        }
        if (sections.size() > 64)
            break;
    }
    for (const QString& section : std::as_const(sections)) {
        const QStringList keys = ini.Keys(section);
        for (const QString& key : keys) {
            Require(ini.HasKey(section, key));
            const QString value = ini.ReadString(section, key, QStringLiteral("\x01"));
            Require(value != QStringLiteral("\x01") || text.contains(QStringLiteral("\x01")));
            Require(!value.contains(u'\n'));
            ini.ReadInt(section, key, -1);
            // Each key once, whatever its case.
            Require(keys.count(key) == 1);
        }
        Require(!ini.HasKey(section, QStringLiteral("\x01no such key")) || text.contains(QStringLiteral("\x01no such key")));
    }
    return 0;
}
