/*
 * The tarvair-sections driver: parses the command line into Options, reads every input into one
 * Survey, settles the title and a colour range shared by all lines, then draws each flightline as
 * PNG and SVG and writes them with an index page. run_sections reads all inputs before sorting
 * lines by number, so file writing and the index both follow ascending line numbers. Lines are
 * drawn in batches of at most `threads` on parallel threads, while all writing stays on the
 * calling thread. Every failure ends as a message on `err` and exit status 1.
 */
#include "apps/sections/sections_run.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "apps/sections/section_image.hpp"
#include "textio/console.hpp"
#include "textio/safe_file.hpp"

namespace sections {

const char* const kUsage =
    "usage: tarvair-sections [--out DIR] [--range MIN MAX] [--map viridis|rainbow]\n"
    "                        [--size WIDTHxHEIGHT] [--title TEXT] [--threads N] FILE...\n"
    "  FILE: the per-flightline .xyz files of a run (RUN_<line>.xyz), or its run .CDI file.\n"
    "  Writes <stem>_<line>.png and .svg for every flightline and index.html into DIR\n"
    "  (default: <stem>_sections beside the first FILE).\n"
    "  --range MIN MAX  colour range in mS/m (default: 2nd and 98th percentiles of the run)\n"
    "  --map            colour map: viridis (default, perceptually uniform) or rainbow\n"
    "  --size           image size in pixels (default 1200x520)\n"
    "  --title          title after the line number (default: the PAR file's title)\n"
    "  --threads N      lines drawn at the same time (default: the processors available)\n";

namespace {

// The whole string must parse as a finite double: trailing text ("12x"), an empty string, inf and
// nan all throw with the option's name.
double number(const std::string& s, const char* what) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
    throw std::invalid_argument(std::string(what) + ": not a number: " + s);
  return v;
}

// Keeps the trailing slash ("data/RUN.CDI" gives "data/", a bare name gives ""), so the result can
// be prefixed directly to a file name; only '/' counts as a separator.
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string shortest(double v) {
  char buf[32];
  // Whole numbers from 1000 up, otherwise four significant digits: 1234.5 gives "1235", 2.71828
  // gives "2.718".
  std::snprintf(buf, sizeof buf, v >= 1000 ? "%.0f" : "%.4g", v);
  return buf;
}

// The PAR file of a run CDI file: the same stem beside it, "STEM.PAR" or
// "STEM.par"; its records, or none.
std::vector<std::string> par_beside(const std::string& cdi, const std::string& stem) {
  // The upper-case extension is tried first; the first file that opens is used, even if it holds
  // no records.
  for (const char* ext : {".PAR", ".par"}) {
    std::ifstream in(folder_of(cdi) + stem + ext);
    if (!in) continue;
    std::vector<std::string> records;
    std::string r;
    // At most the first two records are kept, each cut to 200 bytes after a CRLF carriage return
    // is dropped.
    while (records.size() < 2 && std::getline(in, r)) {
      if (!r.empty() && r.back() == '\r') r.pop_back();
      records.push_back(r.substr(0, 200));
    }
    return records;
  }
  return {};
}

// Writes one output through the run's output files: beside its final name,
// renamed when complete, never over an input.
void write_output(const std::string& name, const std::string& bytes, const std::vector<std::string>& inputs) {
  // Checked before anything is opened, so an input is never truncated.
  if (textio::is_input_file(name, inputs)) throw std::runtime_error(name + " is one of the input files");
  textio::OutFile f;
  if (!f.open(name, false)) throw std::runtime_error("cannot create " + name);
  f.write(bytes);
  if (!f.close()) throw std::runtime_error("error writing " + name);
}

}  // namespace

// hardware_concurrency may report 0 when unknown; the clamp keeps the default between 1 and 16.
int Options::default_threads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)); }

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    // Advances `i` past the value it returns, so the loop's own increment lands on the next
    // option; a missing value throws.
    auto value = [&](const char* what) -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(std::string(what) + " needs a value");
      return args[++i];
    };
    if (a == "--out") {
      o.out_dir = value("--out");
    } else if (a == "--range") {
      ColourRange r;
      // Two successive calls consume MIN and then MAX.
      r.lo = number(value("--range"), "--range");
      r.hi = number(value("--range"), "--range");
      // MIN must be positive because colours are laid on a log scale.
      if (!(r.lo > 0 && r.hi > r.lo))
        throw std::invalid_argument("--range: MIN must be above 0 and below MAX");
      o.range = r;
    } else if (a == "--map") {
      if (!parse_map_kind(value("--map"), o.map))
        throw std::invalid_argument("--map: viridis or rainbow, not " + args[i]);
    } else if (a == "--size") {
      const auto& s = value("--size");
      const auto x = s.find('x');
      const double w = number(s.substr(0, x), "--size");
      // "1600x700" gives 1600 and 700; without an 'x' the height is 0, which the bounds check
      // rejects, and "1600x" throws in number().
      const double h = x == std::string::npos ? 0 : number(s.substr(x + 1), "--size");
      if (!(w >= 300 && w <= 20000 && h >= 200 && h <= 20000))
        throw std::invalid_argument("--size: WIDTHxHEIGHT, from 300x200 to 20000x20000 pixels");
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--threads") {
      const double t = number(value("--threads"), "--threads");
      // Fractional counts such as 2.5 are refused.
      if (!(t >= 1 && t <= 256 && t == std::floor(t))) throw std::invalid_argument("--threads: 1 to 256");
      o.threads = static_cast<int>(t);
    } else if (a == "--title") {
      o.title = value("--title");
    } else if (a == "-h" || a == "--help") {
      // Help is signalled as an invalid_argument with an empty reason.
      throw std::invalid_argument("");
    } else if (a.starts_with("--")) {
      throw std::invalid_argument("unknown option " + a);
    } else {
      o.inputs.push_back(a);
    }
  }
  if (o.inputs.empty()) throw std::invalid_argument("no input file");
  return o;
}

ColourRange default_range(const Survey& survey) {
  const auto values = survey.conductivities();
  std::vector<double> positive;
  // Zero and negative values are left out, so they cannot drag the 2nd percentile down.
  for (double v : values)
    if (v > 0) positive.push_back(v);
  if (positive.empty()) return {};
  ColourRange r{percentile(positive, 2), percentile(positive, 98)};
  // Example: every value 10 gives lo 10/√10 ≈ 3.16 and hi 10·√10 ≈ 31.6.
  if (!(r.hi > r.lo)) {  // one value: half a decade either side
    r.lo /= std::sqrt(10.0);
    r.hi *= std::sqrt(10.0);
  }
  return r;
}

std::string index_html(const Survey& survey, const std::vector<std::string>& stems,
                       const ColourRange& range, MapKind map, int width) {
  const std::string name = markup_escaped(survey.stem);
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + name +
      " sections</title>\n<style>\nbody{font-family:sans-serif;margin:1.5em;}\n"
      "img{max-width:100%;height:auto;border:1px solid #ccc;}\n"
      "nav a{margin-right:0.8em;}\nsection{margin-top:1.5em;}\n</style>\n</head>\n<body>\n<h1>" +
      name + " conductivity-depth sections</h1>\n";
  if (!survey.title.empty()) h += "<p>" + markup_escaped(survey.title) + "</p>\n";
  h += "<p>" + std::to_string(survey.lines.size()) + " flightlines. Conductivity on a log scale from " +
       shortest(range.lo) + " to " + shortest(range.hi) + " mS/m (" + std::string(map_name(map)) +
       " colours); " + (survey.has_rl() ? "elevation" : "depth below ground") +
       " against distance along the line. Blank cells: no conductivity (rejected, skipped or not converged).</p>\n<nav>";
  // Each anchor "#line<n>" matches the id of the section written below.
  for (const auto& l : survey.lines)
    h += "<a href=\"#line" + std::to_string(l.line) + "\">" + std::to_string(l.line) + "</a>";
  h += "</nav>\n";
  // `stems[i]` must belong to `survey.lines[i]`; run_sections pushes stems in the same sorted
  // order.
  for (std::size_t i = 0; i < survey.lines.size(); ++i) {
    const auto line = std::to_string(survey.lines[i].line);
    const auto file = markup_escaped(stems[i]);
    // The thumbnail is the PNG at the drawn width (CSS max-width shrinks it), linking to the SVG.
    h += "<section id=\"line" + line + "\">\n<h2>Line " + line + "</h2>\n<a href=\"" + file +
         ".svg\"><img src=\"" + file + ".png\" width=\"" + std::to_string(width) + "\" alt=\"Section of line " +
         line + "\"></a>\n</section>\n";
  }
  h += "</body>\n</html>\n";
  return h;
}

int run_sections(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    const auto start = std::chrono::steady_clock::now();
    Survey survey;
    // Every input adds its lines into one survey.
    for (const auto& f : options.inputs) read_cdi_file(f, survey);
    if (survey.lines.empty()) {
      err << "tarvair-sections: no flightline in " << options.inputs.front() << "\n";
      return 1;
    }
    // The PAR file beside the first input is consulted only when the inputs gave no title; --title
    // then overrides either source.
    if (survey.title.empty()) survey.title = par_title(par_beside(options.inputs.front(), survey.stem));
    if (options.title) survey.title = *options.title;
    std::sort(survey.lines.begin(), survey.lines.end(), [](auto& a, auto& b) { return a.line < b.line; });

    const std::string dir =
        options.out_dir.empty() ? folder_of(options.inputs.front()) + survey.stem + "_sections" : options.out_dir;
    std::error_code ec;
    // The error code is ignored: the is_directory check below covers both an existing folder and a
    // failed create.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
      err << "tarvair-sections: cannot make the folder " << dir << "\n";
      return 1;
    }

    ImageStyle style;
    style.width = options.width;
    style.height = options.height;
    style.map = options.map;
    // Computed once over the whole run, so every line's colours mean the same conductivity.
    style.range = options.range ? *options.range : default_range(survey);
    style.elevation = survey.has_rl();
    style.title = survey.title;

    // The pictures of a batch of lines are drawn on parallel threads (one
    // cairo surface each), then written in line order by this thread.
    std::vector<std::string> stems;
    const size_t threads = std::max(1, options.threads);
    for (size_t first = 0; first < survey.lines.size(); first += threads) {
      // Example: 10 lines with 4 threads give batches of 4, 4 and 2.
      const size_t n = std::min(threads, survey.lines.size() - first);
      std::vector<std::string> png(n), svg(n);
      std::vector<std::exception_ptr> failed(n);
      // Each call writes only slot `k`, so the threads share no mutable state; exceptions are
      // caught here because one escaping a std::thread function would call std::terminate.
      auto draw = [&](size_t k) {
        try {
          png[k] = draw_png(survey.lines[first + k], style);
          svg[k] = draw_svg(survey.lines[first + k], style);
        } catch (...) {
          failed[k] = std::current_exception();
        }
      };
      std::vector<std::thread> pool;
      // The calling thread draws slot 0 itself, so a batch of n lines starts n−1 extra threads.
      for (size_t k = 1; k < n; ++k) pool.emplace_back(draw, k);
      draw(0);
      for (auto& t : pool) t.join();
      for (size_t k = 0; k < n; ++k) {
        // Rethrown only after every thread has joined; files of earlier lines, including earlier
        // slots of this batch, are already written.
        if (failed[k]) std::rethrow_exception(failed[k]);
        const auto stem = survey.stem + "_" + std::to_string(survey.lines[first + k].line);
        write_output(dir + "/" + stem + ".png", png[k], options.inputs);
        write_output(dir + "/" + stem + ".svg", svg[k], options.inputs);
        stems.push_back(stem);
      }
    }
    // Written last, so the index exists only when every line was written.
    write_output(dir + "/index.html", index_html(survey, stems, style.range, style.map, style.width),
                 options.inputs);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    out << survey.lines.size() << " flightline sections written to " << dir << "/ (index.html), colour range "
        << shortest(style.range.lo) << " to " << shortest(style.range.hi) << " mS/m, " << map_name(style.map)
        << ", " << shortest(took.count()) << " s\n";
    return 0;
  } catch (const std::exception& e) {
    err << "tarvair-sections: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace sections
