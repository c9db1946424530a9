#pragma once

// Command, template and string numbers of the station map.
inline constexpr int kCmdOpenMap = 32821;
inline constexpr int kDlgMap = 334;

inline constexpr int kStrMapCaption = 159;       // "Map"
inline constexpr int kStrMapAlwaysShow = 160;
inline constexpr int kStrMapHoverShow = 161;
inline constexpr int kStrMapMissed = 150;        // a channel's missing value on a marker
inline constexpr int kStrMapPrompt = 120;        // caption of the map's messages
inline constexpr int kStrMapLoadError = 297;
inline constexpr int kStrMapNoLongitude = 298;
inline constexpr int kStrMapNoLatitude = 299;
inline constexpr int kStrMapBadFormat = 300;
inline constexpr int kStrMapOutOfRange = 301;
inline constexpr int kStrMapShowError = 302;

// Controls of the map window.
inline constexpr int kIdcMapStationLabel = 1000;
inline constexpr int kIdcMapLatitudeLabel = 1003;
inline constexpr int kIdcMapLongitudeLabel = 1004;
inline constexpr int kIdcMapModeLabel = 1005;
inline constexpr int kIdcMapStation = 1063;
inline constexpr int kIdcMapLatitude = 1064;
inline constexpr int kIdcMapLongitude = 1065;
inline constexpr int kIdcMapShowDevice = 1066;
inline constexpr int kIdcMapMode = 1067;
inline constexpr int kIdcMapFrame = 1068;
