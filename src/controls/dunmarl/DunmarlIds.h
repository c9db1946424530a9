#pragma once

// The round wind meter's own texts (res/dunmarl/strings).
namespace DunmarlIds {

inline constexpr unsigned kStrForceFirst = 300;    // the force classes from the strongest down
inline constexpr unsigned kStrWindFirst = 320;     // the sixteen winds from north clockwise
inline constexpr unsigned kStrCalm = 336;
inline constexpr unsigned kStrDefaultTitle = 337;
inline constexpr unsigned kStrDialNorth = 340;     // 340 … 343: N, E, S, W on the dial

} // namespace DunmarlIds
