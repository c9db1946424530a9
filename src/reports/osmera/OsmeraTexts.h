#pragma once

// Ids of Osmera's own texts (res/osmera/strings); the shared window's ids are
// in reports/common/ReportTexts.h.
namespace osmera {

inline constexpr unsigned kStrMissingFile = 1001;    // "%s" the database file
inline constexpr unsigned kStrMissingTable = 1002;   // "%s" the database file
inline constexpr unsigned kStrEmptyTable = 1003;     // "%s" the database file
inline constexpr unsigned kStrReadFailed = 1004;     // "%s" the database's message

} // namespace osmera
