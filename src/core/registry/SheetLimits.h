#pragma once

#include <QString>

// The values a station can work with; the sheet and the station file refuse
// any other before it is stored.
namespace SheetLimits {

inline constexpr long long kAddressMin = 0;
inline constexpr long long kAddressMax = 255;
inline constexpr long long kPortMin = 1;
inline constexpr long long kPortMax = 65535;
inline constexpr long long kTimeOutMin = 1;
// Seconds that still fit a timer's milliseconds.
inline constexpr long long kSecondsMax = 2147483;
inline constexpr long long kReLoadMax = 2147483647;

// "a.b.c.d" with four decimal parts of 0 … 255.
bool IsDottedIpv4(const QString& text);

} // namespace SheetLimits
