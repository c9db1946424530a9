#pragma once

// The numbered strings that every control module's table carries.
namespace ControlIds {

inline constexpr unsigned kStrControlName = 1;
inline constexpr unsigned kStrPropertyPageName = 2;
inline constexpr unsigned kStrGeneralPage = 200;   // caption of the property page

} // namespace ControlIds
