// The transmitter waveform file and the trimming of a sampled waveform.
//
// A waveform file is read whole: at most 200 samples are kept, and the
// samples beyond are only counted, so that a cut waveform is reported with
// the number of samples read and the number in the file. A record that
// should hold a sample but is not a time and a current stops the run with
// its record number: a waveform is never silently cut at a damaged record.
#include "dataio/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dataio/regular_file.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/listread.hpp"

namespace tarv {

namespace {

constexpr double kTinyCurrent = 0.01;    // trimming threshold, plateau ~ 1
constexpr double kShortInterval = 1e-6;  // one microsecond
constexpr double kIntervalSentinel = 999999.0;

[[noreturn]] void waveform_error(std::vector<std::string> texts) {
  std::vector<std::string> lines{""};
  for (const std::string& t : texts) lines.push_back(textio::list(t));
  lines.push_back("");
  throw textio::FatalStop(std::move(lines), true, textio::kProgramAborted);
}

// Reads the records of the file, line ends (LF or CRLF) removed.
std::vector<std::string> read_records(const std::string& name) {
  int status = 0;
  std::FILE* f = open_regular_file(name, status);
  if (f == nullptr)
    waveform_error({">>>>> ERROR : Unable to open the Tx waveform file " + name,
                    ">>>>>         " + open_status_text(status) + "."});
  std::vector<std::string> records;
  std::string rec;
  int ch;
  bool any = false;
  while ((ch = std::fgetc(f)) != EOF) {
    any = true;
    if (ch == '\n') {
      if (!rec.empty() && rec.back() == '\r') rec.pop_back();
      records.push_back(rec);
      rec.clear();
      any = false;
    } else {
      rec.push_back(static_cast<char>(ch));
    }
  }
  if (any) {
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
    records.push_back(rec);
  }
  std::fclose(f);
  return records;
}

// A sample record: a time and a current, both finite, read in free format
// (anything after them is ignored).
bool read_sample(const std::string& rec, double& t, double& c) {
  return textio::read_list(rec, t, c) == 0 && std::isfinite(t) && std::isfinite(c);
}

[[noreturn]] void bad_sample(const std::string& name, size_t record, const std::string& rec) {
  waveform_error({">>>>> ERROR : Tx waveform file " + name,
                  ">>>>>         record " + std::to_string(record) +
                      " is not a time and a current:",
                  "              \"" + std::string(textio::trim_right(rec)) + "\""});
}

// The sample table of the listing.
void sample_table(textio::OutFile& listing, int32_t NTXI, Vec1 TTXI, Vec1 TXI) {
  listing.say("  J       TTXI(J)              TXI(J)");
  for (int32_t j = 1; j <= NTXI; ++j) listing.say(j, TTXI(j), TXI(j));
}

// The "less that 3 points" stop: after its console block, with a pause.
void at_least_three(int32_t NTXI) {
  if (NTXI < 3)
    throw textio::FatalStop({textio::list(" >>>>>ERROR: less that 3 points remain on waveform")},
                            true);
}

// The report of a trimming step: its lines on the console with the pointer
// to the listing, and in the listing with the title and the trimmed table;
// then the stop when fewer than 3 samples are left.
void trim_report(const std::vector<std::string>& lines, const char* title,
                 textio::OutFile& listing, int32_t NTXI, Vec1 TTXI, Vec1 TXI) {
  auto& con = textio::con();
  for (const std::string& l : lines) {
    con.line(l);
    listing.line(l);
  }
  con.say(" (see .OUT file for trimmed waveform values)");
  listing.say(title);
  sample_table(listing, NTXI, TTXI, TXI);
  at_least_three(NTXI);
}

}  // namespace

WaveformRead read_waveform_records(const std::vector<std::string>& records,
                                   const std::string& name, Vec1 TTXI, Vec1 TXI) {
  WaveformRead r;
  auto take = [&](size_t k, const std::string& rec) {
    double t = 0, c = 0;
    if (!read_sample(rec, t, c)) bad_sample(name, k + 1, rec);
    if (r.read < kWaveformSamples) {
      ++r.read;
      TTXI(r.read) = t;
      TXI(r.read) = c;
    }
    ++r.in_file;
  };
  if (!records.empty() && textio::trim_right(records[0]) == "MAXWELL CONFIGURATION") {
    r.maxwell = true;
    size_t k = 1;
    while (k < records.size() && textio::trim_right(records[k]) != "START OF DIGITAL WAVEFORM")
      ++k;
    k += 2;  // the marker and the record after it
    for (; k < records.size(); ++k) {
      if (textio::trim_right(records[k]) == "END OF DIGITAL WAVEFORM") break;
      if (textio::trim(records[k]).empty()) continue;  // free format reads past blank records
      take(k, records[k]);
    }
    return r;
  }
  for (size_t k = 0; k < records.size(); ++k) {
    if (textio::trim(records[k]).empty()) continue;
    take(k, records[k]);
  }
  return r;
}

void read_waveform_file(const std::string& name, int32_t IPRINT, textio::OutFile& listing,
                        int32_t& NTXI, Vec1 TTXI, Vec1 TXI) {
  const WaveformRead r = read_waveform_records(read_records(name), name, TTXI, TXI);
  NTXI = r.read;
  if (NTXI == 0)
    waveform_error({">>>>> ERROR : Tx waveform file " + name, ">>>>>         holds no samples."});
  if (r.in_file > r.read) {
    const std::vector<std::string> texts{
        ">>>>> WARNING: The Tx waveform file holds more samples than",
        ">>>>>          are read (at most 200); the waveform is cut.",
        ">>>>>          Samples read        : " + std::to_string(r.read),
        ">>>>>          Samples in the file : " + std::to_string(r.in_file),
        ">>>>>          Reduce the waveform to at most 200 samples",
        ">>>>>          (tools/resample_waveform.py) and re-run."};
    auto& c = textio::con();
    c.blank();
    listing.blank();
    for (const std::string& t : texts) {
      c.say(t);
      listing.say(t);
    }
    c.blank();
    listing.blank();
    c.pause();
  }
  if (IPRINT == 1) {
    listing.say("NTXI=", NTXI);
    for (int32_t k = 1; k <= NTXI; ++k) listing.say(k, "  TTXI(K)=", TTXI(k), "  TXI(K)=", TXI(k));
  }  at_least_three(NTXI);
}

void CHECKWAVEFORMTINYTAILS(int32_t& NTXI, Vec1 TTXI, Vec1 TXI, textio::OutFile& listing) {
  if (NTXI <= 0) return;
  NTXI = std::min(NTXI, kWaveformSamples);
  sample_table(listing, NTXI, TTXI, TXI);

  // Tiny tails: the trailing samples below the threshold become one
  // zero-current end sample; leading ones are dropped until the second
  // sample carries current, the first then at time 0 with zero current.
  const int32_t initial = NTXI;
  int32_t leading = 0, trailing = 0;
  for (int32_t k = NTXI - 1; k >= 1 && TXI(k) < kTinyCurrent; --k) {
    TXI(k) = 0.0;
    NTXI = k;
    ++trailing;
  }
  while (NTXI > 2 && TXI(2) < kTinyCurrent) {
    for (int32_t k = 1; k < NTXI; ++k) {
      TTXI(k) = TTXI(k + 1);
      TXI(k) = TXI(k + 1);
    }
    NTXI = NTXI - 1;
    for (int32_t k = 2; k <= NTXI; ++k) TTXI(k) = TTXI(k) - TTXI(1);
    TTXI(1) = 0.0;
    TXI(1) = 0.0;
    ++leading;
  }
  if (leading + trailing > 0)
    trim_report({textio::list(" Tx waveform trimmed due to leading/trailing current <" +
                              textio::fmt_F(kTinyCurrent, 5, 3)),
                 textio::list(" points initially defined    :", initial),
                 textio::list(" points trimmed leading      :", leading),
                 textio::list(" points trimmed trailing     :", trailing),
                 textio::list(" points remaining after trim :", NTXI)},
                "Waveform after trimming tiny amplitude tails", listing, NTXI, TTXI, TXI);

  // Short intervals: samples closer than one microsecond. At the first
  // interval the second sample goes; elsewhere the end sample with the
  // smaller current (the earlier one when equal); at the last interval the
  // sample before the end, so that the waveform keeps its zero-current end.
  // Every pass removes one sample, so the loop ends.
  const int32_t before = NTXI;
  int32_t removed = 0;
  auto interval = [&](int32_t k) {
    return k < NTXI ? TTXI(k + 1) - TTXI(k) : kIntervalSentinel;
  };
  auto remove = [&](int32_t i) {
    for (int32_t k = i; k < NTXI; ++k) {
      TTXI(k) = TTXI(k + 1);
      TXI(k) = TXI(k + 1);
    }
    NTXI = NTXI - 1;
    ++removed;
  };
  for (;;) {
    int32_t k = 1;
    while (k <= NTXI && !(interval(k) < kShortInterval)) ++k;
    if (k > NTXI) break;
    if (k == 1)
      remove(2);
    else if (k == NTXI - 1)
      remove(NTXI - 1);
    else
      remove(TXI(k + 1) < TXI(k) ? k + 1 : k);
  }
  if (removed > 0)
    trim_report({textio::list(" Tx waveform trimmed due to intervals (uSec) <" +
                              textio::fmt_F(1.0, 5, 3)),
                 textio::list(" points initially defined    :", before),
                 textio::list(" points trimmed              :", removed),
                 textio::list(" points remaining after trim :", NTXI)},
                "Waveform after trimming tiny delta times", listing, NTXI, TTXI, TXI);
}

}  // namespace tarv
