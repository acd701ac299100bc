// ASEG-GDF2 definition files (".dfn"): the fields of the data records, in
// order, with their formats, and where each lies in a data record both as
// values (the column numbers tarvair's PAR file wants) and as characters.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace columns {

struct Field {
  std::string name;
  std::string format;  // as written, e.g. "21E15.5"
  int count = 1;       // values of an array field
  int width = 0;       // characters of one value
  std::string units;   // UNIT= or UNITS=, when given
  int first_column = 0;  // 1-based value column of the first value
  int first_char = 0;    // 1-based character of the first value
  int last_column() const { return first_column + count - 1; }
  int last_char() const { return first_char + count * width - 1; }
};

struct Definition {
  std::vector<Field> fields;  // the data record's fields, in record order
  int values() const { return fields.empty() ? 0 : fields.back().last_column(); }
  int characters() const { return fields.empty() ? 0 : fields.back().last_char(); }
  const Field* find(const std::string& name) const;  // exact name, else any case
};

// Reads a definition file's text: the "DEFN" records of the data record
// type (RT= empty); comment, projection and other record types are left out.
// Throws std::runtime_error for a field whose format cannot be read.
Definition parse_dfn(const std::string& text);
Definition read_dfn(const std::string& path);

// The listing of every field: value columns and characters.
std::string field_table(const Definition& d);

// PAR records 3 and 4 for the named fields: NVAR, then the columns of line,
// X, Y, altitude, first and last channel [, Tx RL]. Throws
// std::invalid_argument naming a field that is not in the definition.
struct ParFields {
  std::string line, x, y, alt, channels;
  std::optional<std::string> txrl;
};
std::vector<std::string> par_records(const Definition& d, const ParFields& f);

// tarvair-columns: the command line (without the program name). Returns the
// exit status after writing to `out` or `err`.
int run_columns(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace columns
