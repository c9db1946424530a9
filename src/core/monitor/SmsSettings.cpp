/*
 * Reads and writes the alarm SMS settings file and picks the numbers that alarm messages go to.
 * Read fills in defaults for missing keys and gathers the numbered phone entries. Format builds
 * the whole file text and encodes it, and Write passes those bytes to an atomic replace. Read
 * keeps numbers as written, and IsValidPhoneNumber and AlarmNumbers filter them when messages go
 * out.
 */
#include "core/monitor/SmsSettings.h"

#include "core/common/AtomicFile.h"
#include "core/common/ProgramFolder.h"
#include "core/common/GbkText.h"
#include "core/common/IniFile.h"

#include <QFile>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kSection = u"SMS";

} // namespace

namespace SmsIni {

QString Path(const ProgramFolder& folder)
{
    return folder.Path(u"Lang/sms.ini");
}

SmsSettings Read(const QString& path)
{
    const IniSnapshot ini = IniSnapshot::Load(path);
    SmsSettings s;
    // Any non-zero value switches alerts on, 2 or -1 as well as 1.
    s.on = ini.ReadInt(kSection, u"on-off", 0) != 0;
    s.port = ini.ReadInt(kSection, u"port", SmsSettings::kDefaultPort);
    s.baud = ini.ReadInt(kSection, u"baud", SmsSettings::kDefaultBaud);
    // Negative minutes are clamped to 0, which the settings take as their special case (never
    // repeat, clear at the first reading within).
    s.repeatMinutes = std::max(0, ini.ReadInt(kSection, u"RepeatMinutes", SmsSettings::kDefaultRepeatMinutes));
    s.clearMinutes = std::max(0, ini.ReadInt(kSection, u"ClearMinutes", SmsSettings::kDefaultClearMinutes));
    const int count = ini.ReadInt(kSection, u"iCnt", 0);
    // Walks the keys that exist rather than 1 … iCnt: a wild count costs nothing.
    std::map<int, QString> byNumber;
    for (const QString& key : ini.Keys(kSection)) {
        if (!key.startsWith(u"phone"_s, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // The suffix must be the plain decimal form of k: "phone01" and "phone+1" both parse to 1
        // but fail the comparison below.
        const int k = key.mid(5).toInt(&ok);
        if (!ok || k < 1 || k > count || key.mid(5) != QString::number(k))
            continue;
        const QString number = ini.ReadString(kSection, key).left(SmsSettings::kMaxPhoneLength);
        if (!number.isEmpty())
            byNumber[k] = number;
    }
    // The map yields ascending numbers and gaps collapse: phone1 and phone3 with iCnt=3 become a
    // list of two.
    for (const auto& [k, number] : byNumber)
        s.phones.append(number);
    return s;
}

bool Format(const SmsSettings& settings, QByteArray& out)
{
    // iCnt is the list size and phones are renumbered from 1, so the file written has no gaps even
    // when the one read had them.
    QStringList lines{u";短信猫"_s, u"[SMS]"_s,
                      u"iCnt=%1"_s.arg(settings.phones.size()),
                      u"on-off=%1"_s.arg(settings.on ? 1 : 0),
                      u"port=%1"_s.arg(settings.port),
                      u"baud=%1"_s.arg(settings.baud)};
    if (settings.repeatMinutes != SmsSettings::kDefaultRepeatMinutes)
        lines.append(u"RepeatMinutes=%1"_s.arg(settings.repeatMinutes));
    if (settings.clearMinutes != SmsSettings::kDefaultClearMinutes)
        lines.append(u"ClearMinutes=%1"_s.arg(settings.clearMinutes));
    for (qsizetype i = 0; i < settings.phones.size(); ++i)
        lines.append(u"phone%1=%2"_s.arg(i + 1).arg(settings.phones[i]));
    return EncodeGbkExact(lines.join(u"\r\n"_s), out);
}

bool Write(const QString& path, const SmsSettings& settings, QString* error)
{
    QByteArray bytes;
    if (!Format(settings, bytes)) {
        if (error)
            *error = u"a phone number has characters the file cannot hold"_s;
        return false;
    }
    // The read-only flag is cleared first so that a read-only file is replaced too.
    if (QFile::exists(path))
        IniFile(path).ClearReadOnly();
    return AtomicFile::Replace(path, bytes, error);
}

} // namespace SmsIni

bool IsValidPhoneNumber(QStringView number)
{
    // Only one leading '+' is stripped: "+" alone leaves 0 digits, and "++123" fails on its second
    // '+'.
    const QStringView digits = number.startsWith(u'+') ? number.mid(1) : number;
    if (digits.size() < 3 || digits.size() > 20)
        return false;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QStringList AlarmNumbers(const SmsSettings& settings)
{
    QStringList numbers;
    if (!settings.on)
        return numbers;
    for (const QString& number : settings.phones) {
        // Duplicates are exact string matches, so "+123" and "123" both stay.
        if (IsValidPhoneNumber(number) && !numbers.contains(number))
            numbers.append(number);
    }
    return numbers;
}
