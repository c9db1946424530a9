#pragma once

// The numbered strings (module "corvane") of the station records, the station
// sheet and its pages, the element catalogue and the station file; and the
// dialog ids of the sheet's pages.
namespace RegistryIds {

// The station sheet and its pages: their dialogs
inline constexpr int kDlgDevicePage = 311;
inline constexpr int kDlgElementsPage = 312;
inline constexpr int kDlgCommPage = 314;
inline constexpr int kDlgFilePage = 315;
inline constexpr int kDlgSerialSetup = 316;
inline constexpr int kDlgNetworkSetup = 317;
inline constexpr int kDlgCustomElements = 348;
// … and their numbered strings
inline constexpr unsigned kStrDeviceSheet = 106;
inline constexpr unsigned kStrElementsPage = 107;
inline constexpr unsigned kStrSensorPage = 108;
inline constexpr unsigned kStrCommPage = 109;
inline constexpr unsigned kStrFilePage = 110;
inline constexpr unsigned kStrSave = 113;
inline constexpr unsigned kStrChannel = 114;
inline constexpr unsigned kStrElement = 115;
inline constexpr unsigned kStrRange = 116;
inline constexpr unsigned kStrAccuracy = 117;
inline constexpr unsigned kStrCompensation = 118;
inline constexpr unsigned kStrSameElement = 119;
inline constexpr unsigned kStrNotEmpty = 121;
inline constexpr unsigned kStrSelectGroup = 122;
inline constexpr unsigned kStrEnterName = 123;
inline constexpr unsigned kStrSelectType = 124;
inline constexpr unsigned kStrSelectComm = 125;
inline constexpr unsigned kStrSetAddress = 126;
inline constexpr unsigned kStrSerialSetup = 127;
inline constexpr unsigned kStrEnterFileName = 129;
inline constexpr unsigned kStrFileSaveFailed = 130;
inline constexpr unsigned kStrFileExported = 131;
inline constexpr unsigned kStrTip = 158;                 // caption of the tray's tip and balloons
inline constexpr unsigned kStrCustomElements = 188;
inline constexpr unsigned kStrCategory = 189;
inline constexpr unsigned kStrElementAttribute = 190;
inline constexpr unsigned kStrAttributeValue = 191;
inline constexpr unsigned kStrElementUnit = 192;
inline constexpr unsigned kStrUpperRange = 193;
inline constexpr unsigned kStrLowerRange = 194;
inline constexpr unsigned kStrPrecision = 195;
inline constexpr unsigned kStrSaveFinished = 213;
inline constexpr unsigned kStrNetworkSettings = 214;
inline constexpr unsigned kStrCalibration = 216;
inline constexpr unsigned kStrClickToAddWater = 364;
inline constexpr unsigned kStrNoElement = 20603;

// A new station's defaults
inline constexpr unsigned kStrWeatherStation = 386;      // its kind
inline constexpr unsigned kStrDefaultStationName = 440;
inline constexpr unsigned kStrUnnamed = 441;

// Texts of this system's own: field checks and the station file
inline constexpr unsigned kStrPortRange = 9701;
inline constexpr unsigned kStrBadIp = 9702;
inline constexpr unsigned kStrInvalidValue = 9703;       // %1: [section] key, %2: the value
inline constexpr unsigned kStrValueTooLong = 9704;
inline constexpr unsigned kStrNotGbk = 9705;
inline constexpr unsigned kStrStationFileFilter = 9706;
inline constexpr unsigned kStrChannelRow = 9707;          // a row of the Elements page; %1: the channel, two digits

} // namespace RegistryIds
