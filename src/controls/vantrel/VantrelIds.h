#pragma once

// The bar meter's own texts (res/vantrel/strings).
namespace VantrelIds {

inline constexpr unsigned kStrByteRange = 201;     // a value must fit one byte

} // namespace VantrelIds
