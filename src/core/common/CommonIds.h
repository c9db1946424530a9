#pragma once

// Numbered strings that the host's and the report programs' tables carry under
// the same id; each module's own ids header brings in the ones it shows.
namespace CommonIds {

// "提示" / "Prompt": the caption of information and error boxes.
inline constexpr unsigned kStrPrompt = 120;

} // namespace CommonIds
