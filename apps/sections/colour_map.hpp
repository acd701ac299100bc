// Colour maps of the section images: a conductivity is placed on a log scale
// between the two ends of the colour range and given one of 256 colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sections {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class MapKind { Viridis, Rainbow };

// Parses a map name ("viridis" or "rainbow"); false when it is neither.
bool parse_map_kind(std::string_view name, MapKind& kind);
std::string_view map_name(MapKind kind);

// The conductivity range (mS/m) that the colour scale spans; values outside
// it take the colour of the nearer end.
struct ColourRange {
  double lo = 1.0;
  double hi = 1000.0;
};

class ColourMap {
 public:
  static constexpr int kColours = 256;
  explicit ColourMap(MapKind kind);

  // Colour number k, 0 (lowest conductivity) to 255.
  const Rgb& entry(int k) const { return table_[static_cast<std::size_t>(k)]; }
  // The colour number of a conductivity: its place between the range ends on
  // a log scale, rounded to the nearest of the 256 steps.
  static int index_of(double conductivity, const ColourRange& range);
  const Rgb& colour_of(double conductivity, const ColourRange& range) const {
    return entry(index_of(conductivity, range));
  }

 private:
  std::array<Rgb, kColours> table_{};
};

}  // namespace sections
