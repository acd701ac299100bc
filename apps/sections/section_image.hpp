// One flightline's section drawn with cairo: coloured cells of conductivity
// under the ground line, the flight height, axes, title and colour bar.
#pragma once

#include <string>
#include <vector>

#include "apps/sections/colour_map.hpp"
#include "apps/sections/section_data.hpp"

namespace sections {

struct ImageStyle {
  int width = 1200;  // pixels (PNG) or points (SVG)
  int height = 520;
  MapKind map = MapKind::Viridis;
  ColourRange range;
  bool elevation = false;  // y is elevation (RL); else depth below the ground
  std::string title;       // the PAR title, after the line number
};

// A station's column of cells, in section coordinates: x is distance along
// the line, y is elevation (or minus the depth when drawn against depth).
struct Cell {
  double x0, x1, y_top, y_bottom;
  double conductivity;
};

// Where a station is drawn: its column, its ground and its transmitter.
struct Column {
  double x0, x1, x;
  double ground, flight;  // y of the ground surface and of the transmitter
};

// The geometry of one section: columns and cells, and the mapping of section
// coordinates onto the picture.
class SectionLayout {
 public:
  SectionLayout(const SectionLine& line, const ImageStyle& style);

  const std::vector<Column>& columns() const { return columns_; }
  const std::vector<Cell>& cells() const { return cells_; }
  // Picture coordinates (pixels from the top left) of a section point.
  double px(double x) const { return plot_left_ + (x - x_min_) * x_scale_; }
  double py(double y) const { return plot_top_ + (y_max_ - y) * y_scale_; }

  double x_min() const { return x_min_; }
  double x_max() const { return x_max_; }
  double y_min() const { return y_min_; }
  double y_max() const { return y_max_; }
  double plot_left() const { return plot_left_; }
  double plot_top() const { return plot_top_; }
  double plot_right() const { return plot_right_; }
  double plot_bottom() const { return plot_bottom_; }

 private:
  std::vector<Column> columns_;
  std::vector<Cell> cells_;
  double x_min_ = 0, x_max_ = 1, y_min_ = -1, y_max_ = 0;
  double plot_left_ = 0, plot_top_ = 0, plot_right_ = 0, plot_bottom_ = 0;
  double x_scale_ = 1, y_scale_ = 1;
};

// The section of `line` as PNG file bytes and as SVG text (the SVG carries a
// <title> naming the line).
std::string draw_png(const SectionLine& line, const ImageStyle& style);
std::string draw_svg(const SectionLine& line, const ImageStyle& style);

// The image title: "Line <line>", then the PAR title (as well-formed
// UTF-8) when there is one.
std::string line_title(long line, const std::string& par_title);

// Text with every byte that is not part of well-formed UTF-8 (a PAR title
// in a legacy 8-bit code page, say) replaced by "?": cairo draws UTF-8 only,
// and XML must be well-formed.
std::string well_formed_utf8(const std::string& s);
// Text for SVG or HTML: well-formed UTF-8, the markup characters as
// entities, control characters (not allowed in XML text) left out.
std::string markup_escaped(const std::string& s);

// Round tick values covering [lo, hi], about `want` of them.
std::vector<double> nice_ticks(double lo, double hi, int want);

}  // namespace sections
