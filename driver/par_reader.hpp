// The PAR file reader: every record from the title to the keyword records,
// with the checks, warnings, defaults and derived values, the echo to the
// listing file and the diagnostic files selected by IPRINT.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dataio/run_config.hpp"
#include "driver/startup.hpp"
#include "textio/console.hpp"

namespace tarv {

// Largest number of data columns a record may have.
constexpr int32_t kMaxDataColumns = 500;

// The files the PAR reader opens and the run keeps open to its end.
struct ParOutputs {
  textio::OutFile listing;    // unit 2: stem + ".OUT"
  textio::OutFile condy_out;  // unit 9: "CONDY.OUT"     (IPRINT = 1)
  textio::OutFile chi2_out;   // unit 10: "CHI2.OUT"     (IPRINT = 1)
  textio::OutFile calcvals;   // unit 11: "CALCVALS.DAT" (IPRINT = 1)
  textio::OutFile jvo;        // unit 15: PARFIL with "JVO" after the dot (IPRINT = 2)
  textio::OutFile virga;      // unit 14: "VIRGA.par"    (IPRINT = 3)
};

// Reads the PAR file open on `par` (named PARFIL) to its end: opens the
// listing file, echoes the values and prints every warning. A fatal error is
// raised as a textio::FatalStop carrying its message lines. The survey data
// file named on record 2 is checked to open as a regular file.
RunConfig read_par_file(const std::string& PARFIL, ParInput& par, ParOutputs& out);

// The column checks of PAR record 4 against the number of data columns (NVAR
// for ASCII columns; the field count of a BDB header, once it is read):
// LINE, X, Y, ALT, CH1 and CHn, and the channel blocks of the second and
// third components, must lie in 1 .. limit, else the run stops; an optional
// column (ITXRL, IOFFX, IOFFZ, ITxCrnt) beyond NVAR is set to zero with a
// warning on the console and in `listing`.
void check_column_range(const RunConfig& cfg, int32_t limit);
void check_optional_columns(RunConfig& cfg, int32_t NVAR, textio::OutFile& listing);

// PARFIL up to the first dot of its file-name part (a dot in a folder name
// does not count); the whole name when that part has no dot.
std::string par_stem(const std::string& PARFIL);
// PARFIL with the three characters after that dot replaced by `letters`
// (the IPRINT = 2 file uses "JVO").
std::string replace_after_dot(const std::string& PARFIL, std::string_view letters);

// The binary digits of a positive value, most significant first, left-aligned
// in a 50-character field.
std::string BINARYSTRING(int32_t value);
// The digit string of an OutputFmt: fifty "1" characters for zero or a
// negative value, else BINARYSTRING.
std::string output_digits(int32_t OutputFmt);
// The four output flags (values 1, 2, 4, 8) from the last four digits of the
// string, counted back from its last non-blank character; a missing digit
// is off.
std::array<bool, 4> output_flags(std::string_view digits);

}  // namespace tarv
