// Section images of a run: reading the run's CDI files back, the colour of
// known cells in the PNG, blank cells, the SVG title, the index page, and the
// command line.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "apps/sections/colour_map.hpp"
#include "apps/sections/section_data.hpp"
#include "apps/sections/section_image.hpp"
#include "apps/sections/sections_run.hpp"
#include "support/support.hpp"

namespace sections {
// Must live in namespace sections so gtest finds it by argument-dependent lookup and prints a
// failing colour as (r,g,b). The unary + promotes each channel so it prints as a number, not a
// character.
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << +c.r << "," << +c.g << "," << +c.b << ")"; }
}  // namespace sections

namespace {

using namespace sections;
namespace ts = testsupport;

// Fixture directory comes from the build's TARV_FIXTURES macro. The trailing slash lets file names
// be appended directly.
const std::string kFix = std::string(TARV_FIXTURES) + "/sections/";

// Each read_cdi_file call adds its file's line to the same Survey, so two calls give the two-line
// survey the tests expect. The stem and title come from these files.
Survey synthetic() {
  Survey s;
  read_cdi_file(kFix + "SYN_1001.xyz", s);
  read_cdi_file(kFix + "SYN_1002.xyz", s);
  return s;
}

// Finds a flightline by its number rather than by position, so the tests do not rely on the order
// read_cdi_file stores lines in. An absent line throws and fails the test instead of returning a
// dangling reference.
const SectionLine& line(const Survey& s, long n) {
  for (const auto& l : s.lines)
    if (l.line == n) return l;
  throw std::runtime_error("no line");
}

// A decoded PNG, to read pixels from.
class Picture {
 public:
  // Keeps its own copy of the PNG bytes and has cairo pull them through the read callback, with
  // this as the closure. bytes_ and at_ are set before the constructor body runs, so the callback
  // always sees a filled buffer and a zero cursor.
  explicit Picture(const std::string& png) : bytes_(png) {
    surface_ = cairo_image_surface_create_from_png_stream(
        [](void* self, unsigned char* data, unsigned int n) {
          auto* p = static_cast<Picture*>(self);
          // A request past the end fails the read instead of copying short. cairo then leaves an
          // error surface, which ok() reports.
          if (p->at_ + n > p->bytes_.size()) return CAIRO_STATUS_READ_ERROR;
          std::copy_n(p->bytes_.data() + p->at_, n, data);
          p->at_ += n;
          return CAIRO_STATUS_SUCCESS;
        },
        this);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  // Only a successful decode gives meaningful width, height and pixels, so tests assert this
  // first.
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Floors both coordinates to a pixel, e.g. at(12.7, 3.2) reads column 12 of row 3.
  Rgb at(double x, double y) const {
    // Required before reading a cairo image surface's memory directly.
    cairo_surface_flush(surface_);
    const auto* row = cairo_image_surface_get_data(surface_) +
                      static_cast<long>(std::floor(y)) * cairo_image_surface_get_stride(surface_);
    const auto px = reinterpret_cast<const std::uint32_t*>(row)[static_cast<long>(std::floor(x))];
    // Each pixel is one native 32-bit word with red in bits 16 to 23, green in 8 to 15 and blue in
    // 0 to 7; the top byte is not read.
    return {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8), static_cast<std::uint8_t>(px)};
  }

 private:
  // Owned copy of the encoded PNG that the read callback consumes.
  std::string bytes_;
  // Read cursor into bytes_, advanced by each successful callback.
  std::size_t at_ = 0;
  // Owned by this object and destroyed with it.
  cairo_surface_t* surface_ = nullptr;
};

TEST(SectionData, ReadsTheStationsLayersAndTitleOfPerLineFiles) {
  const auto s = synthetic();
  EXPECT_EQ(s.stem, "SYN");
  EXPECT_EQ(s.title, "Synthetic blocks & <two> lines");  // the record after #V3#
  ASSERT_EQ(s.lines.size(), 2u);
  const auto& l1 = line(s, 1001);
  // Index 5 is station 6 and index 12 is station 13, the stations the pixel cases below call by
  // number.
  ASSERT_EQ(l1.stations.size(), 20u);
  EXPECT_EQ(l1.stations[0].layers.size(), 5u);
  EXPECT_EQ(l1.stations[5].layers.size(), 4u);   // third channel without a value
  EXPECT_TRUE(l1.stations[12].layers.empty());   // only its station header:
  EXPECT_TRUE(std::isnan(l1.stations[12].dist));  // its place is not known
  EXPECT_DOUBLE_EQ(l1.stations[19].dist, 190.0);
  EXPECT_DOUBLE_EQ(l1.stations[19].alt, 30.0);
  EXPECT_DOUBLE_EQ(l1.stations[19].layers[2].depth, 40.0);  // the negated DEPTH column
  EXPECT_DOUBLE_EQ(l1.stations[19].layers[2].conductivity, 100.0);
  EXPECT_DOUBLE_EQ(l1.stations[19].layers[2].time, 400.0);
  EXPECT_FALSE(s.has_rl());
}

// Compares with exact equality: both files of one run must parse to identical numbers, not merely
// close ones.
TEST(SectionData, RunCdiFileGivesTheSameSectionsAsThePerLineFiles) {
  // The run of the demo survey writes both kinds of file.
  ts::TempDir dir;
  // Works in a temporary copy so the run's output files never land in the examples directory.
  for (const char* f : {"DEMO.PAR", "DEMO.XYZ"})
    std::filesystem::copy_file(std::string(TARV_EXAMPLES_DIR) + "/demo/" + f, dir / f);
  ts::RunOptions opt;
  opt.cwd = dir.path();
  ASSERT_EQ(ts::run_tarvair({"DEMO.PAR"}, opt).exit_code, 0);
  Survey from_xyz, from_cdi;
  read_cdi_file((dir / "DEMO_100.xyz").string(), from_xyz);
  read_cdi_file((dir / "DEMO_200.xyz").string(), from_xyz);
  read_cdi_file((dir / "DEMO.CDI").string(), from_cdi);
  EXPECT_EQ(from_cdi.stem, "DEMO");
  ASSERT_EQ(from_xyz.lines.size(), 2u);
  ASSERT_EQ(from_cdi.lines.size(), 2u);
  std::size_t layers = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& a = from_xyz.lines[i];
    const auto& b = from_cdi.lines[i];
    EXPECT_EQ(a.line, b.line);
    ASSERT_EQ(a.stations.size(), b.stations.size());
    for (std::size_t k = 0; k < a.stations.size(); ++k) {
      EXPECT_EQ(a.stations[k].dist, b.stations[k].dist);
      EXPECT_EQ(a.stations[k].x, b.stations[k].x);
      EXPECT_EQ(a.stations[k].alt, b.stations[k].alt);
      ASSERT_EQ(a.stations[k].layers.size(), b.stations[k].layers.size());
      for (std::size_t j = 0; j < a.stations[k].layers.size(); ++j) {
        EXPECT_EQ(a.stations[k].layers[j].depth, b.stations[k].layers[j].depth);
        EXPECT_EQ(a.stations[k].layers[j].conductivity, b.stations[k].layers[j].conductivity);
        EXPECT_EQ(a.stations[k].layers[j].time, b.stations[k].layers[j].time);
        ++layers;
      }
    }
  }
  // Guards against both reads being empty, which would make every comparison above pass trivially.
  EXPECT_GT(layers, 50u);
  // The CDI file has no copy of the PAR file: the program takes the title
  // from the PAR file beside it.
  ts::TempDir out;
  // Only the CDI file is passed; the title in the SVG proves DEMO.PAR beside it was found and
  // read.
  ts::RunResult r = ts::run(TARV_SECTIONS_EXE, {"--out", out.path().string(), (dir / "DEMO.CDI").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(ts::read_file(out / "DEMO_100.svg").find("<title>Line 100 - TarvAIR demo: two short flightlines"),
            std::string::npos);
}

TEST(SectionData, AsterisksAndUnreadableRecords) {
  ts::TempDir dir;
  // A conductivity too wide for its column is no value; a depth likewise.
  const std::string head = "/ CDI data for flightline 7\nLine 7_000001\n";
  // Row one has asterisks for conductivity and row two for depth, so both are dropped. Only row
  // three survives, its -30 read as depth 30.
  const auto f = dir.write("R_7.xyz", head +
      "     10.00     -12.00 ********     0.00   500000.00  7000000.00      100.000    30.00     0.00      0\n"
      "     10.00 **********    55.00     0.00   500000.00  7000000.00      200.000    30.00     0.00      0\n"
      "     10.00     -30.00    55.00     0.00   500000.00  7000000.00      400.000    30.00     0.00      0\n");
  Survey s;
  read_cdi_file(f.string(), s);
  ASSERT_EQ(s.lines.size(), 1u);
  ASSERT_EQ(s.lines[0].stations.at(0).layers.size(), 1u);
  EXPECT_DOUBLE_EQ(s.lines[0].stations[0].layers[0].depth, 30.0);
  // A data row before any station header names the file and the record.
  const auto bad = dir.write("B_7.xyz", "/ header\n      1.00     -12.00    10.00\n");
  Survey t;
  try {
    read_cdi_file(bad.string(), t);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("B_7.xyz, line 2"), std::string::npos) << e.what();
  }
}

TEST(SectionData, PercentilesAndTheSharedColourRange) {
  std::vector<double> v;
  // Values go in descending order, so the 2nd and 98th percentiles coming out as 2 and 98 show
  // that percentile does not rely on sorted input.
  for (int i = 100; i >= 1; --i) v.push_back(i);
  EXPECT_EQ(percentile(v, 2), 2.0);
  EXPECT_EQ(percentile(v, 98), 98.0);
  EXPECT_EQ(percentile({5.0}, 2), 5.0);
  EXPECT_TRUE(std::isnan(percentile({}, 50)));
  // Two values in blocks: the range spans them.
  const auto r = default_range(synthetic());
  EXPECT_DOUBLE_EQ(r.lo, 10.0);
  EXPECT_DOUBLE_EQ(r.hi, 100.0);
  // One value: half a decade either side.
  Survey one;
  // A single layer of 50 mS/m. The range must centre on it geometrically (lo·hi = 50² = 2500) and
  // span one decade (hi/lo = 10), i.e. about 15.8 to 158.1.
  one.lines.push_back({1, {Station{0, 0, 0, 30, 0, {Layer{10, 50, 0, 100}}}}});
  const auto r1 = default_range(one);
  EXPECT_NEAR(r1.lo * r1.hi, 2500.0, 1e-9);
  EXPECT_NEAR(r1.hi / r1.lo, 10.0, 1e-9);
}

TEST(ColourMap, EndsAndLogPlacesOfTheTwoMaps) {
  const ColourMap viridis(MapKind::Viridis), rainbow(MapKind::Rainbow);
  // Published viridis colours: first, 85th, 170th and last of 256.
  EXPECT_EQ(viridis.entry(0), (Rgb{68, 1, 84}));
  EXPECT_EQ(viridis.entry(85), (Rgb{49, 104, 142}));
  EXPECT_EQ(viridis.entry(170), (Rgb{53, 183, 121}));
  EXPECT_EQ(viridis.entry(255), (Rgb{253, 231, 37}));
  // Rainbow: dark blue, green in the middle, dark red.
  EXPECT_EQ(rainbow.entry(0), (Rgb{0, 0, 128}));
  EXPECT_EQ(rainbow.entry(255), (Rgb{128, 0, 0}));
  EXPECT_EQ(rainbow.entry(128).g, 255);
  // 10 and 100 mS/m on 1 to 1000: a third and two thirds of the log scale.
  const ColourRange r{1, 1000};
  // Log placement: log10(10/1) / log10(1000/1) = 1/3, and 1/3 of 255 is 85; 100 gives 2/3, which
  // is 170. These are the viridis entries checked above, which the 1..1000 pixel cases reuse.
  EXPECT_EQ(ColourMap::index_of(10, r), 85);
  EXPECT_EQ(ColourMap::index_of(100, r), 170);
  // Values below the range, zero and NaN all land on the first entry; values above land on the
  // last.
  EXPECT_EQ(ColourMap::index_of(0.5, r), 0);
  EXPECT_EQ(ColourMap::index_of(0, r), 0);
  EXPECT_EQ(ColourMap::index_of(5000, r), 255);
  EXPECT_EQ(ColourMap::index_of(std::nan(""), r), 0);
}

// One probe of a rendered section. what is printed by the friend PrintTo when a case fails, and
// depth is positive downwards.
struct PixelCase {
  friend void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.what; }
  const char* what;
  MapKind map;
  ColourRange range;
  long line;
  double dist, depth;  // a place in the section
  Rgb expected;
};

class SectionPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(SectionPixels, CellColourIsTheMapColourAndBlankIsBackground) {
  const auto& c = GetParam();
  const auto s = synthetic();
  ImageStyle style;
  style.map = c.map;
  style.range = c.range;
  const auto& l = line(s, c.line);
  // The layout is built from the same line and style as the image, so px and py map a section
  // place to the pixel the renderer used. Depth is negated because py takes an upward-positive
  // vertical coordinate.
  const SectionLayout layout(l, style);
  const Picture pic(draw_png(l, style));
  ASSERT_TRUE(pic.ok());
  EXPECT_EQ(pic.width(), style.width);
  EXPECT_EQ(pic.height(), style.height);
  EXPECT_EQ(pic.at(layout.px(c.dist), layout.py(-c.depth)), c.expected) << c.what;
}

constexpr Rgb kWhite{255, 255, 255};
// With the default range {10, 100}, 10 mS/m maps to entry 0 and 100 mS/m to entry 255. The
// descriptions contain spaces, so the name generator uses the case index instead.
INSTANTIATE_TEST_SUITE_P(
    Synthetic, SectionPixels,
    ::testing::Values(
        PixelCase{"10 mS/m block, default range: lowest viridis", MapKind::Viridis, {10, 100}, 1001, 30, 30, {68, 1, 84}},
        PixelCase{"100 mS/m block, default range: highest viridis", MapKind::Viridis, {10, 100}, 1001, 150, 30, {253, 231, 37}},
        PixelCase{"10 mS/m, range 1..1000", MapKind::Viridis, {1, 1000}, 1001, 20, 70, {49, 104, 142}},
        PixelCase{"100 mS/m, range 1..1000", MapKind::Viridis, {1, 1000}, 1001, 180, 70, {53, 183, 121}},
        PixelCase{"rainbow low end", MapKind::Rainbow, {10, 100}, 1001, 40, 15, {0, 0, 128}},
        PixelCase{"rainbow high end", MapKind::Rainbow, {10, 100}, 1001, 110, 15, {128, 0, 0}},
        PixelCase{"station 6 keeps its first two channels", MapKind::Viridis, {10, 100}, 1001, 50, 15, {68, 1, 84}},
        PixelCase{"station 6: the channel without a value is blank", MapKind::Viridis, {10, 100}, 1001, 50, 50, kWhite},
        PixelCase{"station 13 without any value is blank", MapKind::Viridis, {10, 100}, 1001, 120, 30, kWhite},
        PixelCase{"above the first channel is blank", MapKind::Viridis, {10, 100}, 1001, 30, 5, kWhite},
        PixelCase{"line 1002: upper block", MapKind::Viridis, {10, 100}, 1002, 60, 30, {68, 1, 84}},
        PixelCase{"line 1002: lower block", MapKind::Viridis, {10, 100}, 1002, 60, 50, {253, 231, 37}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Tx RL 130 and ALT 30 put the ground at 100 m. Depths 10, 20 and 40 then sit at 90, 80 and 60 m.
// px(45) falls between stations 4 and 5 (40 and 50 m).
TEST(SectionImage, ElevationAxisFollowsTheTransmitterHeight) {
  // With a Tx RL column a layer sits at Tx RL - ALT - depth.
  Survey s;
  s.lines.push_back({5, {}});
  for (int i = 0; i < 10; ++i)
    s.lines[0].stations.push_back(
        Station{10.0 * i, 0, 0, 30, 130, {Layer{10, 10, 90, 100}, Layer{20, 100, 80, 200}, Layer{40, 100, 60, 400}}});
  ASSERT_TRUE(s.has_rl());
  ImageStyle style;
  style.range = {10, 100};
  style.elevation = true;
  const SectionLayout layout(s.lines[0], style);
  const Picture pic(draw_png(s.lines[0], style));
  EXPECT_EQ(pic.at(layout.px(45), layout.py(85)), (Rgb{68, 1, 84}));   // 10 mS/m from 90 down to 80 m
  EXPECT_EQ(pic.at(layout.px(45), layout.py(75)), (Rgb{253, 231, 37}));  // 100 mS/m below
  EXPECT_EQ(pic.at(layout.px(45), layout.py(95)), kWhite);  // between the ground (100 m) and the first layer
  EXPECT_DOUBLE_EQ(layout.columns()[4].ground, 100.0);
  EXPECT_DOUBLE_EQ(layout.columns()[4].flight, 130.0);
}

TEST(SectionImage, SvgNamesTheLineWithItsTitleEscaped) {
  const auto s = synthetic();
  ImageStyle style;
  style.title = s.title;
  const auto svg = draw_svg(line(s, 1001), style);
  // rfind with position 0 tests for a prefix: the SVG must open with its XML declaration.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<title>Line 1001 - Synthetic blocks &amp; &lt;two&gt; lines</title>"), std::string::npos);
}

TEST(SectionImage, MarkupTextIsEscapedAndWellFormedUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a & b <c> \"d\"", "a &amp; b &lt;c&gt; &quot;d&quot;"},
      {"tab\tbell\a", "tab\tbell"},
      {"Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80", "Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80"},  // UTF-8 kept
      {"Caf\xe9 \x96 end", "Caf? ? end"},        // Windows-1252 bytes
      {"\xc3", "?"},                             // cut sequence
      {"\xc0\xaf \xe0\x80\xaf \xed\xa0\x80", "?? ??? ???"},  // overlong and surrogate forms
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(markup_escaped(in), want) << in;
  // A title in a legacy code page is drawn, not refused.
  const auto s = synthetic();
  ImageStyle style;
  style.title = "Caf\xe9 survey";
  EXPECT_EQ(line_title(1001, style.title), "Line 1001 - Caf? survey");
  EXPECT_NO_THROW(draw_png(line(s, 1001), style));
  EXPECT_NE(draw_svg(line(s, 1001), style).find("<title>Line 1001 - Caf? survey</title>"), std::string::npos);
}

// With 0..190 and at most 10 ticks, steps of 20 give ten ticks. At most 8 rules out 20, and the
// next step used is 50, not 25. Equal ends give no ticks.
TEST(SectionImage, NiceTicks) {
  EXPECT_EQ(nice_ticks(0, 190, 10), (std::vector<double>{0, 20, 40, 60, 80, 100, 120, 140, 160, 180}));
  EXPECT_EQ(nice_ticks(0, 190, 8), (std::vector<double>{0, 50, 100, 150}));
  EXPECT_EQ(nice_ticks(-152, 88, 7), (std::vector<double>{-150, -100, -50, 0, 50}));
  EXPECT_TRUE(nice_ticks(5, 5, 7).empty());
}

// Both input files are given together, so one shared colour range and one index cover both lines.
TEST(SectionsProgram, WritesImagesAndAnIndexOfEveryLine) {
  ts::TempDir out;
  const auto r = ts::run(TARV_SECTIONS_EXE, {"--out", out.path().string(), "--map", "rainbow", "--threads", "2",
                                             kFix + "SYN_1001.xyz", kFix + "SYN_1002.xyz"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("2 flightline sections written"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("colour range 10 to 100 mS/m, rainbow"), std::string::npos) << r.out;
  for (const char* f : {"SYN_1001.png", "SYN_1001.svg", "SYN_1002.png", "SYN_1002.svg", "index.html"})
    EXPECT_TRUE(std::filesystem::is_regular_file(out / f)) << f;
  const auto html = ts::read_file(out / "index.html");
  EXPECT_NE(html.find("<img src=\"SYN_1001.png\""), std::string::npos);
  EXPECT_NE(html.find("<img src=\"SYN_1002.png\""), std::string::npos);
  EXPECT_NE(html.find("Synthetic blocks &amp; &lt;two&gt; lines"), std::string::npos);
  // Nothing is left beside the outputs.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 5);
  // Lines drawn on parallel threads give the same files as on one.
  ts::TempDir one;
  const auto r1 = ts::run(TARV_SECTIONS_EXE, {"--out", one.path().string(), "--map", "rainbow", "--threads", "1",
                                              kFix + "SYN_1001.xyz", kFix + "SYN_1002.xyz"});
  ASSERT_EQ(r1.exit_code, 0) << r1.err;
  // (cairo numbers the SVG's embedded colour-bar picture and its surface from
  // a process-wide count, which depends on the order the threads drew in.)
  const std::regex image_id("(image|surface)[0-9]+");
  for (const char* f : {"SYN_1001.png", "SYN_1001.svg", "SYN_1002.png", "SYN_1002.svg", "index.html"})
    EXPECT_EQ(std::regex_replace(ts::read_file(one / f), image_id, "image"),
              std::regex_replace(ts::read_file(out / f), image_id, "image"))
        << f;
}

// One command line with the exit status and the stderr text it must produce.
struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* message;
};

TEST(SectionsProgram, RefusesWhatItCannotUse) {
  // Usage mistakes exit with 2, while an input file that cannot be opened exits with 1.
  const std::vector<UsageCase> cases = {
      {{}, 2, "no input file"},
      {{"--range", "100", "10", "x.xyz"}, 2, "--range: MIN must be above 0 and below MAX"},
      {{"--range", "0", "10", "x.xyz"}, 2, "--range: MIN must be above 0"},
      {{"--map", "jet", "x.xyz"}, 2, "--map: viridis or rainbow, not jet"},
      {{"--size", "10x10", "x.xyz"}, 2, "--size"},
      {{"--bogus", "x.xyz"}, 2, "unknown option --bogus"},
      {{"--threads", "0", "x.xyz"}, 2, "--threads: 1 to 256"},
      {{"/nonexistent/R_1.xyz"}, 1, "cannot open /nonexistent/R_1.xyz"},
  };
  for (const auto& c : cases) {
    const auto r = ts::run(TARV_SECTIONS_EXE, c.args);
    EXPECT_EQ(r.exit_code, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
