/*
 * Gives names to the numbered string ids and dialog ids that the period statistics and the wind
 * rose look up, so the code that loads texts and opens dialogs never spells the bare numbers.
 */
#pragma once

// The numbered strings (module "corvane") and dialog ids of the statistics by
// period and the wind rose.
namespace StatisticsIds {

// Dialog ids are signed ints, while every string id below is unsigned.
inline constexpr int kDlgStatistics = 370;
inline constexpr int kDlgRose = 340;

// The rose's strings run from 181 to 187 in one block, apart from the period statistics' strings.
inline constexpr unsigned kStrRoseDirection = 181;
inline constexpr unsigned kStrRoseCount = 182;
inline constexpr unsigned kStrRosePercent = 183;
inline constexpr unsigned kStrRoseMeanSpeed = 184;
inline constexpr unsigned kStrRoseSpeedTab = 185;
inline constexpr unsigned kStrRoseFrequencyTab = 186;
inline constexpr unsigned kStrRoseStartAfterEnd = 187;
inline constexpr unsigned kStrPickerFormat = 222;   // 222 … 227 by kind
inline constexpr unsigned kStrTotal = 230;
inline constexpr unsigned kStrStartAfterEnd = 231;
inline constexpr unsigned kStrCounting = 232;
inline constexpr unsigned kStrRecordCount = 233;
inline constexpr unsigned kStrNoRecord = 234;
inline constexpr unsigned kStrListEmpty = 239;
inline constexpr unsigned kStrYearLabel = 246;
// Four consecutive ids, as many as LabelTexts holds quarter formats.
inline constexpr unsigned kStrQuarterLabel = 247;   // 247 … 250
inline constexpr unsigned kStrMonthLabel = 251;
inline constexpr unsigned kStrDayLabel = 252;
inline constexpr unsigned kStrHourLabel = 253;
inline constexpr unsigned kStrTenMinuteLabel = 254;
inline constexpr unsigned kStrMaximum = 255;
inline constexpr unsigned kStrMinimum = 256;
inline constexpr unsigned kStrAverage = 257;
inline constexpr unsigned kStrRosePickerFormat = 295;
inline constexpr unsigned kStrRoseNoRecord = 311;
inline constexpr unsigned kStrRoseRecordCount = 312;
inline constexpr unsigned kStrStatMode = 460;
// Texts of this system's own
inline constexpr unsigned kStrStatKinds = 9801;     // 9801 … 9808 by kind
// Like kStrStatKinds, eight consecutive ids, so base plus kind covers kRawValues (0) through
// kTenMinutes (7); kHours (6) gives 9817.
inline constexpr unsigned kStrStatHeads = 9811;     // 9811 … 9818 by kind
inline constexpr unsigned kStrRoseRows = 9821;      // 9821 … 9838, 18 rows
inline constexpr unsigned kStrNoElement = 9840;
inline constexpr unsigned kStrStatisticsFailed = 9841;

} // namespace StatisticsIds
