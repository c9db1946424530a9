#include "core/common/CommonHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year))
        return 29;
    return kDays[month - 1];
}

bool Is64BitMachine(const char* machine)
{
    // x86_64, aarch64, ppc64(le), mips64, riscv64, sparc64, ia64, loongarch64 ...
    // and the one 64-bit name without the digits.
    return std::strstr(machine, "64") != nullptr || std::strcmp(machine, "s390x") == 0;
}

} // namespace

bool IsValidDateTime(int year, int month, int day, int hour, int minute)
{
    if (year < 2000 || month < 1 || month > 12)
        return false;
    if (day < 1 || day > DaysInMonth(year, month))
        return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

QString SystemErrorText(int code)
{
    // glibc makes up "Unknown error N" for codes it does not know; only a code
    // with a symbolic name has a real text.
    if (strerrorname_np(code) == nullptr)
        return {};
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void SyncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void DetectOs(int& bitness, int& osCode)
{
    bitness = 32;
    osCode = 6;
    utsname name {};
    if (uname(&name) == 0 && Is64BitMachine(name.machine))
        bitness = 64;
}

QDateTime WallClockFromText(QStringView text)
{
    // Read by hand rather than by a format: every real-time record passes here.
    if (text.size() != 19)
        return {};
    int fields[6];
    constexpr int kAt[6] = {0, 5, 8, 11, 14, 17};
    constexpr int kDigits[6] = {4, 2, 2, 2, 2, 2};
    constexpr char kAfter[5] = {'-', '-', ' ', ':', ':'};
    for (int f = 0; f < 6; ++f) {
        int value = 0;
        for (int i = 0; i < kDigits[f]; ++i) {
            const char16_t c = text[kAt[f] + i].unicode();
            if (c < u'0' || c > u'9')
                return {};
            value = value * 10 + (c - u'0');
        }
        fields[f] = value;
        if (f < 5 && text[kAt[f] + kDigits[f]] != QLatin1Char(kAfter[f]))
            return {};
    }
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

const QString& MissingValueText()
{
    static const QString text = QString::number(kMissingWord);
    return text;
}
