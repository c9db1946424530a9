#include "core/common/CommonHelpers.h"

#include <sys/utsname.h>

#include <cmath>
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

void DetectOs(int& bitness, int& osCode)
{
    bitness = 32;
    osCode = 6;
    utsname name {};
    if (uname(&name) == 0 && Is64BitMachine(name.machine))
        bitness = 64;
}

bool IsMissingValue(double value)
{
    return std::fabs(value - kMissingValue) < 0.001;
}
