#pragma once

// The numbered strings and the dialogs that every control module's tables carry.
namespace ControlIds {

inline constexpr int kDlgPropertySheet = 0;   // the frame of the Properties verb
inline constexpr int kDlgAbout = 1;
inline constexpr int kDlgPropertyPage = 200;

inline constexpr unsigned kStrControlName = 1;
inline constexpr unsigned kStrPropertyPageName = 2;
inline constexpr unsigned kStrGeneralPage = 200;   // caption of the property page

} // namespace ControlIds
