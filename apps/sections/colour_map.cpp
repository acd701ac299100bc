#include "apps/sections/colour_map.hpp"

#include <algorithm>
#include <cmath>

namespace sections {

namespace {

// The viridis map of Stéfan van der Walt and Nathaniel Smith (public domain,
// CC0): perceptually uniform and readable with the common colour-vision
// deficiencies. The 256 entries are those distributed with the
// d3-scale-chromatic package 3.1.1 (ISC licence, Mike Bostock).
constexpr std::string_view kViridisHex =
#include "apps/sections/viridis_table.inc"
    ;

int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

std::uint8_t hex_byte(std::string_view hex, std::size_t at) {
  return static_cast<std::uint8_t>(hex_digit(hex[at]) * 16 + hex_digit(hex[at + 1]));
}

std::uint8_t unit_to_byte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The classic "jet" rainbow, dark blue through cyan, yellow and red to dark
// red, that interpreters of older CDI sections are used to: each primary is
// a tent of height 1.5 clipped to [0, 1].
Rgb jet(double t) {
  return {unit_to_byte(1.5 - std::abs(4.0 * t - 3.0)), unit_to_byte(1.5 - std::abs(4.0 * t - 2.0)),
          unit_to_byte(1.5 - std::abs(4.0 * t - 1.0))};
}

}  // namespace

bool parse_map_kind(std::string_view name, MapKind& kind) {
  if (name == "viridis") {
    kind = MapKind::Viridis;
  } else if (name == "rainbow") {
    kind = MapKind::Rainbow;
  } else {
    return false;
  }
  return true;
}

std::string_view map_name(MapKind kind) { return kind == MapKind::Viridis ? "viridis" : "rainbow"; }

ColourMap::ColourMap(MapKind kind) {
  static_assert(kViridisHex.size() == 6 * kColours);
  for (int k = 0; k < kColours; ++k) {
    auto& c = table_[static_cast<std::size_t>(k)];
    if (kind == MapKind::Viridis) {
      const auto at = static_cast<std::size_t>(6 * k);
      c = {hex_byte(kViridisHex, at), hex_byte(kViridisHex, at + 2), hex_byte(kViridisHex, at + 4)};
    } else {
      c = jet(k / double(kColours - 1));
    }
  }
}

int ColourMap::index_of(double conductivity, const ColourRange& range) {
  const double lo = std::log10(range.lo);
  const double span = std::log10(range.hi) - lo;
  if (!(span > 0.0)) return 0;
  const double t = (std::log10(conductivity) - lo) / span;
  if (!(t > 0.0)) return 0;  // below the range, or not a number
  if (t >= 1.0) return kColours - 1;
  return static_cast<int>(std::lround(t * (kColours - 1)));
}

}  // namespace sections
