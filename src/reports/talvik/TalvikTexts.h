#pragma once

// Ids of Talvik's own texts (res/talvik/strings); the shared window's ids are
// in reports/common/ReportTexts.h.
namespace talvik {

inline constexpr unsigned kStrSaveFailed = 1001;     // "%s" the file
inline constexpr unsigned kStrSaveCaption = 1002;

} // namespace talvik
