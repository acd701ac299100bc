/*
 * Turns the text of an ASEG-GDF2 definition file into the ordered fields of its data record and
 * reports where each field lies. parse_dfn joins continuation lines into DEFN records and keeps
 * only those whose RT= is empty. It reads each field's name, Fortran-style format and units,
 * orders the fields by DEFN number and gives them running 1-based value columns and character
 * positions. field_table and par_records only read those positions. run_columns parses the command
 * line, reads the file through read_dfn, and prints either the table or the two PAR records; it
 * returns 2 for a bad command line and 1 for any later failure.
 */
#include "apps/columns/dfn.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace columns {

namespace {

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  // Keeps the span from the first to the last non-blank character, so "  I10 \r" becomes "I10".
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// A Fortran-style format with an optional repeat count: "I10", "f8.1",
// "21E15.5", "A4", "D14.0".
bool parse_format(const std::string& f, int& count, int& width) {
  size_t i = 0;
  count = 0;
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) count = count * 10 + (f[i++] - '0');
  if (count == 0) count = 1;
  // A type letter must follow, in either case; "10" or "X5" fails here.
  if (i >= f.size() || std::string("AIFEDGaifedg").find(f[i]) == std::string::npos) return false;
  ++i;
  width = 0;
  const size_t w0 = i;
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) width = width * 10 + (f[i++] - '0');
  // A width is required and must not be zero, so "E" and "I0" are rejected.
  if (i == w0 || width == 0) return false;
  // Decimals after the point are skipped and not stored; "21E15.5" gives count 21 and width 15.
  if (i < f.size() && f[i] == '.') {
    ++i;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
  }
  // Trailing text such as "I10X" fails; the caps keep count times width at most 1e9.
  return i == f.size() && count <= 100000 && width <= 10000;
}

}  // namespace

// An exact match wins over a case-insensitive one; the fallback returns the first such field in
// record order.
const Field* Definition::find(const std::string& name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  for (const auto& f : fields)
    if (upper(f.name) == upper(name)) return &f;
  return nullptr;
}

Definition parse_dfn(const std::string& text) {
  // Records start with "DEFN"; a line that does not continues the one before
  // (";END DEFN" on a line of its own, say).
  std::vector<std::string> records;
  for (const auto& raw : split(text, '\n')) {
    const auto line = trim(raw);
    // Drops the four letters "DEFN"; the record keeps the number, the RT= head and the items.
    if (upper(line).starts_with("DEFN"))
      records.push_back(line.substr(4));
    else if (!records.empty())
      records.back() += ";" + line;
  }
  // Equal keys keep insertion order, so fields of one record, or of records sharing a number, stay
  // in file order.
  std::multimap<long, Field> ordered;  // by DEFN number, file order within one
  long order = 0;
  for (const auto& rec : records) {
    const auto semi = rec.find(';');
    if (semi == std::string::npos) continue;
    const std::string head = rec.substr(0, semi);
    const auto rt = upper(head).find("RT=");
    // A head with no RT=, or with text after it such as "RT=COMM", belongs to another record type
    // and is skipped.
    if (rt == std::string::npos || !trim(head.substr(rt + 3)).empty()) continue;  // another record type
    long number = order;
    // " 3 ST=RECD,RT=" gives 3; without a leading number the record's position among data records
    // is used instead.
    if (std::sscanf(head.c_str(), "%ld", &number) != 1) number = order;
    ++order;
    for (const auto& item : split(rec.substr(semi + 1), ';')) {
      const auto t = trim(item);
      if (t.empty() || upper(t) == "END DEFN") continue;
      const auto parts = split(t, ':');
      // An item is name, format, then optional colon-separated groups of comma-separated
      // attributes.
      if (parts.size() < 2) throw std::runtime_error("field without a format: " + t);
      Field f;
      f.name = trim(parts[0]);
      f.format = trim(parts[1]);
      if (!parse_format(f.format, f.count, f.width))
        throw std::runtime_error("unreadable format \"" + f.format + "\" of field " + f.name);
      for (size_t k = 2; k < parts.size(); ++k)
        for (const auto& attr : split(parts[k], ',')) {
          const auto a = trim(attr);
          const auto up = upper(a);
          // A later UNIT= or UNITS= attribute overrides an earlier one.
          if (up.starts_with("UNITS=")) f.units = trim(a.substr(6));
          else if (up.starts_with("UNIT=")) f.units = trim(a.substr(5));
        }
      ordered.emplace(number, f);
    }
  }
  Definition d;
  int column = 1, ch = 1;
  // Positions accumulate in key order: I10 then 21E15.5 gives column 1 with characters 1-10, then
  // columns 2-22 with characters 11-325.
  for (auto& [n, f] : ordered) {
    f.first_column = column;
    f.first_char = ch;
    column += f.count;
    ch += f.count * f.width;
    d.fields.push_back(f);
  }
  return d;
}

Definition read_dfn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_dfn(text.str());
}

std::string field_table(const Definition& d) {
  size_t wname = 5;
  for (const auto& f : d.fields)
    wname = std::max(wname, f.name.size() + (f.count > 1 ? 2 + std::to_string(f.count).size() : 0));
  std::string s;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%-*s  %-9s  %-11s  %-11s  %s\n", static_cast<int>(wname), "field", "format",
                "columns", "characters", "units");
  s += buf;
  for (const auto& f : d.fields) {
    const std::string name = f.count > 1 ? f.name + "[" + std::to_string(f.count) + "]" : f.name;
    const std::string cols = f.count > 1 ? std::to_string(f.first_column) + "-" + std::to_string(f.last_column())
                                         : std::to_string(f.first_column);
    const std::string chars = std::to_string(f.first_char) + "-" + std::to_string(f.last_char());
    std::snprintf(buf, sizeof buf, "%-*s  %-9s  %-11s  %-11s  %s", static_cast<int>(wname), name.c_str(),
                  f.format.c_str(), cols.c_str(), chars.c_str(), f.units.c_str());
    const std::string row = buf;
    s += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";  // no trailing blanks without units
  }
  // Totals come from the last field, so the example above gives 22 values and 325 characters.
  s += std::to_string(d.fields.size()) + " fields, " + std::to_string(d.values()) + " values (NVAR), " +
       std::to_string(d.characters()) + " characters per data record\n";
  return s;
}

std::vector<std::string> par_records(const Definition& d, const ParFields& p) {
  auto field = [&](const std::string& name, const char* option) -> const Field& {
    const Field* f = d.find(name);
    if (!f) throw std::invalid_argument(std::string(option) + ": no field " + name);
    return *f;
  };
  // The channels field is looked up first, so a bad --channels is reported before any other bad
  // field.
  const Field& ch = field(p.channels, "--channels");
  // Record 4: the columns of line, X, Y and altitude, then the first and last channel columns.
  std::string r4 = std::to_string(field(p.line, "--line").first_column) + " " +
                   std::to_string(field(p.x, "--x").first_column) + " " +
                   std::to_string(field(p.y, "--y").first_column) + " " +
                   std::to_string(field(p.alt, "--alt").first_column) + " " + std::to_string(ch.first_column) +
                   " " + std::to_string(ch.last_column());
  if (p.txrl) r4 += " " + std::to_string(field(*p.txrl, "--txrl").first_column);
  return {std::to_string(d.values()), r4};
}

int run_columns(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  static const char* const usage =
      "usage: tarvair-columns FILE.dfn\n"
      "       tarvair-columns FILE.dfn --par --line LINE --x EASTING --y NORTHING --alt HEIGHT\n"
      "                       --channels ARRAY [--txrl ELEVATION]\n"
      "  Lists every field of an ASEG-GDF2 definition file with its value columns (array\n"
      "  fields expanded) and its characters in the data records; with --par prints PAR\n"
      "  records 3 (NVAR) and 4 (column numbers) for the named fields.\n";
  std::string file;
  bool par = false;
  ParFields pf;
  // Maps each required option to the ParFields member it fills; the same map is checked below
  // under --par.
  std::map<std::string, std::string*> named = {{"--line", &pf.line}, {"--x", &pf.x}, {"--y", &pf.y},
                                               {"--alt", &pf.alt}, {"--channels", &pf.channels}};
  std::string txrl;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const auto& a = args[i];
      if (a == "--par") {
        par = true;
      } else if (named.count(a) || a == "--txrl") {
        // The next argument is taken as the value even when it starts with "-".
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a field name");
        if (a == "--txrl")
          pf.txrl = args[++i];
        else
          *named[a] = args[++i];
      } else if (a.starts_with("-")) {
        throw std::invalid_argument("unknown option " + a);
      } else if (file.empty()) {
        file = a;
      } else {
        throw std::invalid_argument("more than one file: " + a);
      }
    }
    if (file.empty()) throw std::invalid_argument("no .dfn file");
    // The map iterates in key order, so with several options missing "--alt" is named first.
    if (par)
      for (const auto& [opt, v] : named)
        if (v->empty()) throw std::invalid_argument("--par needs " + opt);
  } catch (const std::invalid_argument& e) {
    err << "tarvair-columns: " << e.what() << "\n" << usage;
    return 2;
  }
  try {
    const Definition d = read_dfn(file);
    // A file with no data-record fields fails with status 1 rather than printing an empty table.
    if (d.fields.empty()) throw std::runtime_error(file + ": no data record fields");
    if (!par) {
      out << field_table(d);
      return 0;
    }
    const auto r = par_records(d, pf);
    // Prints NVAR, then the column line.
    out << r[0] << "\n" << r[1] << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "tarvair-columns: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace columns
