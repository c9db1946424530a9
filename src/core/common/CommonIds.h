#pragma once

// Numbered strings that the host's and the report programs' tables carry under
// the same id; each module's own ids header brings in the ones it shows.
namespace CommonIds {

// "提示" / "Prompt": the caption of information and error boxes.
inline constexpr unsigned kStrPrompt = 120;

// The message box's buttons in the program's language.
inline constexpr unsigned kStrButtonOk = 9001;
inline constexpr unsigned kStrButtonCancel = 9002;
inline constexpr unsigned kStrButtonAbort = 9003;
inline constexpr unsigned kStrButtonRetry = 9004;
inline constexpr unsigned kStrButtonIgnore = 9005;
inline constexpr unsigned kStrButtonYes = 9006;
inline constexpr unsigned kStrButtonNo = 9007;

} // namespace CommonIds
