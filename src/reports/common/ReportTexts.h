#pragma once

#include "core/common/CommonIds.h"

// Ids of the texts that both report programs' tables carry for their shared
// window, menu and About box (res/talvik, res/osmera).
namespace reports {

using CommonIds::kStrPrompt;
inline constexpr unsigned kStrDocument = 128;        // program and window title
inline constexpr unsigned kStrIdle = 57345;          // "Ready" of the message pane
inline constexpr unsigned kStrIndicatorCaps = 59137;
inline constexpr unsigned kStrIndicatorNum = 59138;
inline constexpr unsigned kStrIndicatorScroll = 59139;

inline constexpr int kMenuMain = 128;
inline constexpr int kCmdFilePrintSetup = 57606;
inline constexpr int kCmdFilePrint = 57607;
inline constexpr int kCmdFilePrintPreview = 57609;
inline constexpr int kCmdAppAbout = 57664;

inline constexpr int kDialogAbout = 100;
inline constexpr int kAboutText = 2000;

} // namespace reports
