#pragma once

#include "core/acquisition/AcquisitionIds.h"
#include "core/common/CommonIds.h"

// Numbered texts and pictures of the real-time page and its panels.
namespace RealtimeIds {

using CommonIds::kStrPrompt;
constexpr unsigned kStrUpdateTime = 133;
constexpr unsigned kStrUpdatedAt = 22502;   // %1: the record time
constexpr unsigned kStrWave = 134;
using AcquisitionIds::kStrDownloadRealtime;
constexpr unsigned kStrDeleteStationData = 149;
constexpr unsigned kStrMissed = 150;
constexpr unsigned kStrBoundsOrder = 152;
constexpr unsigned kStrSetCycle = 346;
constexpr unsigned kStrCycleWrong = 347;
constexpr unsigned kStrWaterLevelNow = 390;
constexpr unsigned kStrWaterLevelYesterday = 391;
constexpr unsigned kStrRainToday = 392;   // … 397: the six read-out titles
constexpr unsigned kStrStateFree = 398;   // the actuator states, in the order of their codes
constexpr unsigned kStrStateOpen = 399;
constexpr unsigned kStrStateClosed = 400;
constexpr unsigned kStrStateOpening = 401;
constexpr unsigned kStrStateClosing = 402;
constexpr unsigned kStrHave = 444;
constexpr unsigned kStrNothing = 445;
constexpr unsigned kStrNoStationYet = 20900;

// The lamps of the evaporation-station panel.
constexpr int kLampGrey = 388;
constexpr int kLampGreen = 389;
constexpr int kLampRed = 390;

// Dialog templates.
constexpr int kDlgRealtime = 321;
constexpr int kDlgEvaporation = 386;

} // namespace RealtimeIds
