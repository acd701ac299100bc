#include "apps/sections/section_image.hpp"

#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace sections {

namespace {

// Margins around the plot: axis labels on the left and below, the title
// above, the colour bar on the right.
constexpr double kLeft = 84, kRight = 150, kTop = 58, kBottom = 60;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The delay times of the channels met on a line, in order: a layer whose next
// layer is the next channel reaches down to that layer's depth.
std::vector<double> channel_times(const SectionLine& line) {
  std::vector<double> t;
  for (const auto& s : line.stations)
    for (const auto& l : s.layers) t.push_back(l.time);
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

bool next_channel(const std::vector<double>& times, double a, double b) {
  const auto it = std::upper_bound(times.begin(), times.end(), a);
  return it != times.end() && *it == b;
}

std::string format_tick(double v) {
  char buf[32];
  if (v == 0) v = 0;  // no "-0"
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Context = std::unique_ptr<cairo_t, CairoDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;

void set_colour(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void text_at(cairo_t* cr, const std::string& s, double x, double y, double ax, double ay) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.x_bearing - ax * e.width, y - e.y_bearing - ay * e.height);
  cairo_show_text(cr, s.c_str());
}

// A polyline through the columns, broken where the line has a gap or the
// value is missing.
template <class Value>
void polyline(cairo_t* cr, const SectionLayout& lay, Value value) {
  const auto& cols = lay.columns();
  bool open = false;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const double v = value(cols[i]);
    const bool joined = i > 0 && cols[i - 1].x1 >= cols[i].x0;
    if (!std::isfinite(v)) {
      open = false;
      continue;
    }
    if (open && joined)
      cairo_line_to(cr, lay.px(cols[i].x), lay.py(v));
    else
      cairo_move_to(cr, lay.px(cols[i].x), lay.py(v));
    open = true;
  }
  cairo_stroke(cr);
}

void draw(cairo_t* cr, const SectionLine& line, const ImageStyle& style) {
  const SectionLayout lay(line, style);
  const ColourMap map(style.map);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  // Background.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Cells: exact colours and no seams between neighbours, so no smoothing.
  const double L = lay.plot_left(), T = lay.plot_top(), R = lay.plot_right(), B = lay.plot_bottom();
  cairo_save(cr);
  cairo_rectangle(cr, L, T, R - L, B - T);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (const auto& c : lay.cells()) {
    set_colour(cr, map.colour_of(c.conductivity, style.range));
    const double x0 = lay.px(c.x0), x1 = lay.px(c.x1);
    const double y0 = lay.py(c.y_top), y1 = lay.py(c.y_bottom);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

  // Ground surface and flight height.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0.15, 0.1, 0.05);
  cairo_set_line_width(cr, 1.6);
  polyline(cr, lay, [](const Column& c) { return c.ground; });
  const double dash[] = {6.0, 4.0};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_set_line_width(cr, 1.2);
  polyline(cr, lay, [](const Column& c) { return c.flight; });
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_restore(cr);

  // Frame and axes.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, L + 0.5, T + 0.5, R - L - 1, B - T - 1);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 12);
  for (double t : nice_ticks(lay.x_min(), lay.x_max(), 8)) {
    const double x = std::round(lay.px(t)) + 0.5;
    cairo_move_to(cr, x, B);
    cairo_line_to(cr, x, B + 5);
    cairo_stroke(cr);
    text_at(cr, format_tick(t), x, B + 8, 0.5, 0);
  }
  for (double t : nice_ticks(lay.y_min(), lay.y_max(), 7)) {
    const double y = std::round(lay.py(t)) + 0.5;
    cairo_move_to(cr, L - 5, y);
    cairo_line_to(cr, L, y);
    cairo_stroke(cr);
    text_at(cr, format_tick(style.elevation ? t : -t), L - 8, y, 1, 0.5);
  }
  cairo_set_font_size(cr, 13);
  text_at(cr, "Distance along line (m)", (L + R) / 2, B + 30, 0.5, 0);
  cairo_save(cr);
  cairo_translate(cr, 18, (T + B) / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  text_at(cr, style.elevation ? "Elevation (m)" : "Depth below ground (m)", 0, 0, 0.5, 0);
  cairo_restore(cr);

  // Title, and what the two lines are.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  // The title shrinks to fit the picture's width (a long PAR title).
  const std::string title = line_title(line.line, style.title);
  double size = 16;
  cairo_set_font_size(cr, size);
  cairo_text_extents_t te;
  cairo_text_extents(cr, title.c_str(), &te);
  const double room = style.width - L - 12;
  if (te.x_advance > room) {
    size = std::max(9.0, size * room / te.x_advance);
    cairo_set_font_size(cr, size);
  }
  text_at(cr, title, L, 14, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_source_rgb(cr, 0.15, 0.1, 0.05);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, L, 44);
  cairo_line_to(cr, L + 24, 44);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text_at(cr, "ground", L + 30, 44, 0, 0.5);
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_set_line_width(cr, 1.2);
  cairo_move_to(cr, L + 90, 44);
  cairo_line_to(cr, L + 114, 44);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text_at(cr, "transmitter (flight height)", L + 120, 44, 0, 0.5);

  // Colour bar on a log scale, labelled in mS/m.
  const double bx = R + 34, bw = 18;
  const double lo = std::log10(style.range.lo), hi = std::log10(style.range.hi);
  {
    // The 256 colours as a one-pixel-wide picture stretched over the bar
    // without smoothing: one small image rather than 256 shapes in the SVG.
    Surface bar(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, ColourMap::kColours));
    cairo_surface_flush(bar.get());
    unsigned char* data = cairo_image_surface_get_data(bar.get());
    const int stride = cairo_image_surface_get_stride(bar.get());
    for (int k = 0; k < ColourMap::kColours; ++k) {
      const Rgb& c = map.entry(ColourMap::kColours - 1 - k);
      *reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(k) * stride) =
          (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    cairo_surface_mark_dirty(bar.get());
    cairo_save(cr);
    cairo_rectangle(cr, bx, T, bw, B - T);
    cairo_clip(cr);
    cairo_translate(cr, bx, T);
    cairo_scale(cr, bw, (B - T) / ColourMap::kColours);
    cairo_set_source_surface(cr, bar.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, bx + 0.5, T + 0.5, bw - 1, B - T - 1);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 11);
  std::vector<double> bar_ticks;
  for (int e = static_cast<int>(std::floor(lo)) - 1; e <= static_cast<int>(std::ceil(hi)); ++e)
    for (double m : {1.0, 2.0, 5.0}) {
      const double v = m * std::pow(10.0, e);
      if (std::log10(v) >= lo - 1e-9 && std::log10(v) <= hi + 1e-9) bar_ticks.push_back(v);
    }
  if (bar_ticks.size() < 2) bar_ticks = {style.range.lo, style.range.hi};
  for (double v : bar_ticks) {
    const double y = std::round(B - (B - T) * (std::log10(v) - lo) / (hi - lo)) + 0.5;
    cairo_move_to(cr, bx + bw, y);
    cairo_line_to(cr, bx + bw + 4, y);
    cairo_stroke(cr);
    char buf[32];
    std::snprintf(buf, sizeof buf, v >= 1 ? "%.0f" : "%.3g", v);
    text_at(cr, buf, bx + bw + 7, y, 0, 0.5);
  }
  cairo_set_font_size(cr, 12);
  text_at(cr, "mS/m", bx + bw / 2, T - 6, 0.5, 1);
  cairo_save(cr);
  cairo_translate(cr, bx - 14, (T + B) / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  text_at(cr, "Conductivity", 0, 0, 0.5, 0.5);
  cairo_restore(cr);
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
}

// The PNG file of an RGB24 image through libpng. The pictures are mostly
// flat colour, which the fast zlib level with run-length matching and the
// "sub" row filter compress about as well as the default level, several
// times faster (the default level made the encoding most of the drawing
// time).
std::string encode_png(cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("PNG: out of memory");
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  // libpng reports its errors by a long jump back here; nothing with a
  // destructor is created between here and the end of the writing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG: encoding failed");
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep d, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
      },
      [](png_structp) {});
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    // RGB24 pixels are 32-bit words 0x00RRGGBB in the machine's byte order.
    const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<unsigned char>(px[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(px[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(px[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace

std::string well_formed_utf8(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += s[i++];
      continue;
    }
    const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n > 2) {  // no overlong forms, no surrogates, nothing above U+10FFFF
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0) && !(c == 0xF0 && c1 < 0x90) &&
           !(c == 0xF4 && c1 >= 0x90);
    }
    out += ok ? s.substr(i, n) : "?";
    i += ok ? n : 1;
  }
  return out;
}

std::string markup_escaped(const std::string& s) {
  std::string out;
  for (char c : well_formed_utf8(s)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string line_title(long line, const std::string& par_title) {
  std::string t = "Line " + std::to_string(line);
  if (!par_title.empty()) t += " - " + well_formed_utf8(par_title);
  return t;
}

std::vector<double> nice_ticks(double lo, double hi, int want) {
  std::vector<double> ticks;
  if (!(hi > lo) || want < 1) return ticks;
  const double raw = (hi - lo) / want;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw) {
      step = m * mag;
      break;
    }
  for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step)
    ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

SectionLayout::SectionLayout(const SectionLine& line, const ImageStyle& style) {
  // Stations in order of distance; each is a column reaching half-way to its
  // neighbours, but no further than 3/4 of the usual station spacing, so a
  // gap in the line stays blank, even the gap of one station without any
  // value (whose place the files do not record).
  std::vector<const Station*> st;
  for (const auto& s : line.stations)
    if (std::isfinite(s.dist)) st.push_back(&s);
  std::stable_sort(st.begin(), st.end(), [](auto* a, auto* b) { return a->dist < b->dist; });
  std::vector<double> gaps;
  for (std::size_t i = 1; i < st.size(); ++i)
    if (st[i]->dist > st[i - 1]->dist) gaps.push_back(st[i]->dist - st[i - 1]->dist);
  const double spacing = gaps.empty() ? 10.0 : median(gaps);
  const double reach = 0.75 * spacing;
  const auto times = channel_times(line);

  double y_lo = std::numeric_limits<double>::infinity(), y_hi = -y_lo;
  for (std::size_t i = 0; i < st.size(); ++i) {
    const auto& s = *st[i];
    const double left = i > 0 ? std::min((s.dist - st[i - 1]->dist) / 2, reach) : spacing / 2;
    const double right = i + 1 < st.size() ? std::min((st[i + 1]->dist - s.dist) / 2, reach) : spacing / 2;
    Column col{s.dist - left, s.dist + right, s.dist, 0, 0};
    col.ground = style.elevation ? s.txrl - s.alt : 0.0;
    col.flight = style.elevation ? s.txrl : s.alt;
    columns_.push_back(col);
    for (double v : {col.ground, col.flight})
      if (std::isfinite(v)) y_lo = std::min(y_lo, v), y_hi = std::max(y_hi, v);

    // Each layer reaches down to the next layer's depth when that is the
    // next channel; below the deepest layer, or above a channel without a
    // value, it is as thick as the layer above it (a tenth of its depth for
    // a layer alone), so that missing values stay blank.
    const auto& ls = s.layers;
    for (std::size_t j = 0; j < ls.size(); ++j) {
      const double top = ls[j].depth;
      double bottom;
      if (j + 1 < ls.size() && next_channel(times, ls[j].time, ls[j + 1].time)) {
        bottom = ls[j + 1].depth;
      } else {
        const double above = j > 0 ? top - ls[j - 1].depth : 0.0;
        bottom = top + (above > 0 ? above : std::max(0.1 * std::abs(top), 1.0));
        if (j + 1 < ls.size()) bottom = std::min(bottom, ls[j + 1].depth);
      }
      if (!(bottom > top)) continue;
      const double ground = style.elevation ? s.txrl - s.alt : 0.0;
      if (!std::isfinite(ground)) continue;
      cells_.push_back({col.x0, col.x1, ground - top, ground - bottom, ls[j].conductivity});
      y_lo = std::min(y_lo, ground - bottom);
      y_hi = std::max(y_hi, ground - top);
    }
  }
  if (columns_.empty()) columns_.push_back({-5, 5, 0, 0, 0});
  x_min_ = columns_.front().x0;
  x_max_ = columns_.back().x1;
  if (!std::isfinite(y_lo)) y_lo = -100, y_hi = 0;
  const double pad = std::max(y_hi - y_lo, 1.0) * 0.04;
  y_min_ = y_lo - pad;
  y_max_ = y_hi + pad;

  plot_left_ = kLeft;
  plot_top_ = kTop;
  plot_right_ = std::max(style.width - kRight, kLeft + 10);
  plot_bottom_ = std::max(style.height - kBottom, kTop + 10);
  x_scale_ = (plot_right_ - plot_left_) / (x_max_ - x_min_);
  y_scale_ = (plot_bottom_ - plot_top_) / (y_max_ - y_min_);
}

std::string draw_png(const SectionLine& line, const ImageStyle& style) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, style.width, style.height));
  check(cairo_surface_status(surface.get()), "image");
  {
    Context cr(cairo_create(surface.get()));
    draw(cr.get(), line, style);
    check(cairo_status(cr.get()), "drawing");
  }
  return encode_png(surface.get());
}

std::string draw_svg(const SectionLine& line, const ImageStyle& style) {
  std::string text;
  {
    Surface surface(cairo_svg_surface_create_for_stream(append, &text, style.width, style.height));
    check(cairo_surface_status(surface.get()), "SVG");
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    Context cr(cairo_create(surface.get()));
    draw(cr.get(), line, style);
    check(cairo_status(cr.get()), "drawing");
    cr.reset();
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), "SVG");
  }
  // cairo draws the text as glyph outlines; the title element names the line
  // for readers, search and the tests.
  const auto root = text.find("<svg");
  const auto end = root == std::string::npos ? root : text.find('>', root);
  if (end == std::string::npos) throw std::runtime_error("SVG: no root element");
  text.insert(end + 1, "\n<title>" + markup_escaped(line_title(line.line, style.title)) + "</title>");
  return text;
}

}  // namespace sections
