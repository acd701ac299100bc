#include "apps/sections/section_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace sections {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The number in a fixed-width field; NaN for a field of asterisks (a value
// too wide for its column) or an empty one.
double field(std::string_view row, std::size_t start, std::size_t width) {
  if (start >= row.size()) return kNoValue;
  auto f = trim(row.substr(start, width));
  if (f.empty() || f.find('*') != std::string_view::npos) return kNoValue;
  if (f.front() == '+') f.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc() || end != f.data() + f.size()) return kNoValue;
  return v;
}

[[noreturn]] void bad_record(const std::string& path, long number, const std::string& why) {
  throw std::runtime_error(path + ", line " + std::to_string(number) + ": " + why);
}

SectionLine& line_of(Survey& survey, long line) {
  for (auto& l : survey.lines)
    if (l.line == line) return l;
  survey.lines.push_back({line, {}});
  return survey.lines.back();
}

// The run's name from an output file name: the part before its first dot,
// and for a per-flightline file also before the "_<line>" ending.
std::string stem_of(const std::string& path, bool per_line) {
  auto name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  if (per_line) {
    const auto us = name.find_last_of('_');
    if (us != std::string::npos) name.erase(us);
  }
  return name;
}

// A data row of the files, as a layer of its station: false when it carries
// no usable depth or conductivity (a field written as asterisks).
bool usable(const Layer& l) {
  return std::isfinite(l.depth) && std::isfinite(l.conductivity) && l.conductivity >= 0;
}

std::ifstream open_input(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return in;
}

}  // namespace

bool Survey::has_rl() const {
  for (const auto& l : lines)
    for (const auto& s : l.stations) {
      if (s.txrl != 0) return true;
      for (const auto& layer : s.layers)
        if (layer.rl != 0) return true;
    }
  return false;
}

std::vector<double> Survey::conductivities() const {
  std::vector<double> v;
  for (const auto& l : lines)
    for (const auto& s : l.stations)
      for (const auto& layer : s.layers) v.push_back(layer.conductivity);
  return v;
}

std::string par_title(const std::vector<std::string>& records) {
  if (records.empty()) return "";
  std::string first(trim(records[0]));
  std::string up = first;
  std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
  if (up.find("#V3#") != std::string::npos || up.find("#PLXM#") != std::string::npos)
    return records.size() > 1 ? std::string(trim(records[1])) : "";
  return first;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return kNoValue;
  std::sort(values.begin(), values.end());
  // Nearest rank: the smallest value with at least p% of the values at or below it.
  const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
  const auto k = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size())));
  return values[k - 1];
}

void read_line_xyz(const std::string& path, Survey& survey) {
  auto in = open_input(path);
  if (survey.stem.empty()) survey.stem = stem_of(path, true);
  std::string text;
  long number = 0;
  SectionLine* section = nullptr;
  Station* station = nullptr;
  bool in_par = false;
  int dashes = 0;
  std::vector<std::string> par;
  while (std::getline(in, text)) {
    ++number;
    std::string_view row = text;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (!row.empty() && row.front() == '/') {
      // Header: the flightline number and the copy of the PAR file between
      // two rows of dashes.
      auto body = row.substr(std::min<std::size_t>(2, row.size()));
      if (body.starts_with("------------")) {
        in_par = ++dashes == 1;
      } else if (in_par) {
        par.emplace_back(body);
      } else if (body.starts_with("CDI data for flightline ")) {
        const auto n = field(body, 24, body.size());
        if (!std::isfinite(n)) bad_record(path, number, "no flightline number");
        section = &line_of(survey, std::lround(n));
      }
      continue;
    }
    if (trim(row).empty()) continue;
    if (row.starts_with("Line ")) {
      // "Line <line>_<station>": a station follows.
      const auto us = row.find('_');
      const auto n = field(row, 5, us == std::string_view::npos ? row.size() : us - 5);
      if (!std::isfinite(n)) bad_record(path, number, "unreadable station header");
      section = &line_of(survey, std::lround(n));
      section->stations.emplace_back();
      station = &section->stations.back();
      station->dist = kNoValue;  // known from its rows only
      continue;
    }
    if (!station) bad_record(path, number, "a data row before the first station header");
    // DIST, DEPTH, CONDUCT, RL, X, Y, TIME, ALT, TXRL, ITERCS in
    // 2(F10.2,1X), 2(F8.2,1X), 2(F11.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2.
    Layer l;
    station->dist = field(row, 0, 10);
    l.depth = -field(row, 11, 10);
    l.conductivity = field(row, 22, 8);
    l.rl = field(row, 31, 8);
    station->x = field(row, 40, 11);
    station->y = field(row, 52, 11);
    l.time = field(row, 64, 12);
    station->alt = field(row, 77, 8);
    station->txrl = field(row, 86, 8);
    if (usable(l)) station->layers.push_back(l);
  }
  if (survey.title.empty()) survey.title = par_title(par);
}

void read_run_cdi(const std::string& path, Survey& survey) {
  auto in = open_input(path);
  if (survey.stem.empty()) survey.stem = stem_of(path, false);
  std::string text;
  std::string key;  // line, X, Y and distance fields of the current station
  long number = 0;
  Station* station = nullptr;
  while (std::getline(in, text)) {
    ++number;
    std::string_view row = text;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (trim(row).empty() || row.front() == '/') continue;
    // LINE, X, Y, DIST, DEPTH, CONDUCT, RL, TIME, ALT, TXRL, ITERCS in
    // I8, 4(F11.2,1X), 2(F8.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2.
    const auto line = field(row, 0, 8);
    if (!std::isfinite(line)) bad_record(path, number, "no flightline number");
    const auto this_key = std::string(row.substr(0, std::min<std::size_t>(44, row.size())));
    if (!station || this_key != key) {
      auto& section = line_of(survey, std::lround(line));
      section.stations.emplace_back();
      station = &section.stations.back();
      key = this_key;
      station->x = field(row, 8, 11);
      station->y = field(row, 20, 11);
      station->dist = field(row, 32, 11);
      station->alt = field(row, 87, 8);
      station->txrl = field(row, 96, 8);
    }
    Layer l;
    l.depth = -field(row, 44, 11);
    l.conductivity = field(row, 56, 8);
    l.rl = field(row, 65, 8);
    l.time = field(row, 74, 12);
    if (usable(l)) station->layers.push_back(l);
  }
}

void read_cdi_file(const std::string& path, Survey& survey) {
  auto dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  if (ext == "CDI")
    read_run_cdi(path, survey);
  else
    read_line_xyz(path, survey);
}

}  // namespace sections
