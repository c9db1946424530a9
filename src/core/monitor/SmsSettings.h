#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class ProgramFolder;

// The alarm SMS settings of Lang/sms.ini, section [SMS]: the switch, the modem's
// serial port ("Com<port>") and baud rate, the mobile numbers, how many
// minutes a lasting alarm waits before its message goes out again (0: never),
// and how many minutes a value must stay within its limits before its alarm
// is over (0: at the first reading within).
struct SmsSettings
{
    static constexpr int kDefaultPort = 4;
    static constexpr int kDefaultBaud = 9600;
    static constexpr int kMaxPhoneLength = 259;
    static constexpr int kDefaultRepeatMinutes = 60;
    static constexpr int kDefaultClearMinutes = 10;

    bool on = false;
    int port = kDefaultPort;
    int baud = kDefaultBaud;
    QStringList phones;
    int repeatMinutes = kDefaultRepeatMinutes;
    int clearMinutes = kDefaultClearMinutes;

    bool operator==(const SmsSettings&) const = default;
};

namespace SmsIni {

// <program folder>/Lang/sms.ini
QString Path(const ProgramFolder& folder);

// The file's settings, the defaults for what is missing. Of "phone1" …
// "phone<iCnt>" only the non-empty entries are kept, in number order.
SmsSettings Read(const QString& path);

// The whole file as Save writes it, in the system code page (GBK) with CR LF
// and no line end after the last line; false when a number has no GBK code.
// RepeatMinutes and ClearMinutes are written only when they are not the
// default, so that Save keeps what the operator set by hand.
bool Format(const SmsSettings& settings, QByteArray& out);

// Replaces the file (also a read-only one) with Format's bytes; false, the
// file untouched and why in `error`, when it cannot be written.
bool Write(const QString& path, const SmsSettings& settings, QString* error = nullptr);

} // namespace SmsIni

// A number the modem may be given: an optional '+' and 3 to 20 digits.
bool IsValidPhoneNumber(QStringView number);

// The numbers alarm messages go to: the valid ones of the settings, each
// once, while alerts are on; else none.
QStringList AlarmNumbers(const SmsSettings& settings);
