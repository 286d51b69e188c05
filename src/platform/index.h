#pragma once
// The one conversion from the program's int counts and positions to container indices.

#include <cstddef>

namespace kx700 {

// Counts and positions are int, as the file formats and the device store them,
// while containers index by std::size_t; every such index is taken through U so
// that the conversion is written out once instead of as casts at each use.
constexpr std::size_t U(int i) { return static_cast<std::size_t>(i); }

}  // namespace kx700
