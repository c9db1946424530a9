/*
 * Numbers of the weather site's strings, passed to the site's Text lookup. Where a string has %n
 * placeholders, the values are filled in with QString::arg at the call, so each number and its
 * argument order must match the string table. The numbers are not contiguous.
 */
#pragma once

// The weather site's numbered strings (res/weathersite/strings).
namespace SiteIds {

inline constexpr unsigned kStrWeatherData = 1;
inline constexpr unsigned kStrStation = 2;
inline constexpr unsigned kStrUpdateTime = 3;
inline constexpr unsigned kStrHistoryQuery = 7;
inline constexpr unsigned kStrNoData = 8;
inline constexpr unsigned kStrFrom = 9;
inline constexpr unsigned kStrTo = 10;
inline constexpr unsigned kStrQuery = 11;
inline constexpr unsigned kStrRealtimeData = 12;
inline constexpr unsigned kStrHistoryData = 13;
inline constexpr unsigned kStrDownloadCsv = 14;
inline constexpr unsigned kStrDataUnavailable = 15;
inline constexpr unsigned kStrPageNotFound = 16;
inline constexpr unsigned kStrRowsCut = 17;           // %1: the rows shown
inline constexpr unsigned kStrSpanCut = 18;           // %1: the longest span in days
inline constexpr unsigned kStrBack = 19;
inline constexpr unsigned kStrNoSuchStation = 20;
inline constexpr unsigned kStrDataKind = 21;
inline constexpr unsigned kStrTime = 22;
inline constexpr unsigned kStrRefreshEvery = 23;      // %1: seconds
inline constexpr unsigned kStrNoStations = 24;
inline constexpr unsigned kStrUsage = 30;
inline constexpr unsigned kStrCannotListen = 31;      // %1: address, %2: port, %3: why
// SitePages::DownloadsBusy loads this string for its 503 page.
inline constexpr unsigned kStrTooManyDownloads = 20200;

} // namespace SiteIds
