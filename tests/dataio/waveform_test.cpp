// The transmitter waveform file (Maxwell and plain layouts, the 200-sample
// bound and its report) and CHECKWAVEFORMTINYTAILS (tiny tails, short
// intervals, the three-sample minimum), with their console and listing
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataio/waveform.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"
#include "textio/fatal.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::TempDir;

struct Trimmed {
  std::vector<double> t, c;
  std::vector<std::string> console, listing;
  std::vector<std::string> stop;  // lines of the fatal stop, if any
};

// Runs CHECKWAVEFORMTINYTAILS on the samples, with the listing in a
// temporary folder.
Trimmed trim(std::vector<double> t, std::vector<double> c) {
  TempDir d;
  textio::OutFile listing;
  EXPECT_TRUE(listing.open((d / "RUN.OUT").string()));
  double TTXI[200] = {}, TXI[200] = {};
  for (size_t i = 0; i < t.size(); ++i) {
    TTXI[i] = t[i];
    TXI[i] = c[i];
  }
  int32_t NTXI = static_cast<int32_t>(t.size());
  Trimmed r;
  {
    CaptureStdout cap;
    try {
      CHECKWAVEFORMTINYTAILS(NTXI, Vec1(TTXI), Vec1(TXI), listing);
    } catch (const textio::FatalStop& s) {
      r.stop = s.lines();
      EXPECT_TRUE(s.pause_first());
      EXPECT_EQ(s.stop_text(), "");
    }
    r.console = cap.lines();
  }
  listing.close();
  r.listing = testsupport::read_lines(d / "RUN.OUT");
  r.t.assign(TTXI, TTXI + NTXI);
  r.c.assign(TXI, TXI + NTXI);
  return r;
}

std::vector<std::string> slice(const std::vector<std::string>& v, size_t from, size_t n) {
  if (from >= v.size()) return {};
  return std::vector<std::string>(v.begin() + from, v.begin() + std::min(v.size(), from + n));
}

TEST(WaveformTrim, TinyTailsLoseOneLeadingAndOneTrailingPoint) {
  const Trimmed r = trim({0, 1e-4, 2e-4, 3e-4, 4e-4, 5e-4, 6e-4, 7e-4},
                         {0, 0.005, 0.5, 1, 1, 0.5, 0.004, 0});
  // Starts at time 0 with current 0 and ends with the zeroed sample.
  ASSERT_EQ(r.t.size(), 6u);
  EXPECT_EQ(r.c, (std::vector<double>{0, 0.5, 1, 1, 0.5, 0}));
  EXPECT_EQ(r.t[0], 0.0);
  EXPECT_DOUBLE_EQ(r.t[1], 1e-4);
  EXPECT_DOUBLE_EQ(r.t[5], 5e-4);
  const std::vector<std::string> block{
      "  Tx waveform trimmed due to leading/trailing current <0.010",
      "  points initially defined    : 8",
      "  points trimmed leading      : 1",
      "  points trimmed trailing     : 1",
      "  points remaining after trim : 6"};
  std::vector<std::string> console = block;
  console.push_back("  (see .OUT file for trimmed waveform values)");
  EXPECT_EQ(r.console, console);
  // Listing: the table as given, the block, then the trimmed table.
  ASSERT_EQ(r.listing.size(), 9u + 5u + 1u + 7u);
  EXPECT_EQ(r.listing[0], "   J       TTXI(J)              TXI(J)");
  EXPECT_EQ(r.listing[2], " 2 0.0001 0.005");
  EXPECT_EQ(slice(r.listing, 9, 5), block);
  EXPECT_EQ(r.listing[14], " Waveform after trimming tiny amplitude tails");
  EXPECT_EQ(r.listing[21].substr(0, 3), " 6 ");
  EXPECT_EQ(r.listing[21].substr(r.listing[21].size() - 2), " 0");
  EXPECT_TRUE(r.stop.empty());
}

TEST(WaveformTrim, ShortIntervalsLoseTheSmallerCurrent) {
  const struct {
    const char* what;
    std::vector<double> t, c;
    std::vector<double> t_out, c_out;
  } cases[] = {
      {"unequal currents: the smaller goes",
       {0, 1e-4, 1.005e-4, 5e-4, 6e-4},
       {0, 0.8, 0.6, 1, 0},
       {0, 1e-4, 5e-4, 6e-4},
       {0, 0.8, 1, 0}},
      {"equal currents: the earlier goes",
       {0, 1e-4, 1.005e-4, 5e-4, 6e-4},
       {0, 0.7, 0.7, 1, 0},
       {0, 1.005e-4, 5e-4, 6e-4},
       {0, 0.7, 1, 0}},
      {"first interval: the second sample goes",
       {0, 0.5e-6, 1e-4, 5e-4},
       {0, 0.5, 1, 0},
       {0, 1e-4, 5e-4},
       {0, 1, 0}},
      // The last interval: the sample before the end goes, so that the
      // waveform keeps its zero-current end (and the loop ends).
      {"last interval: the sample before the end goes",
       {0, 1e-4, 5e-4, 5.004e-4},
       {0, 1, 0.5, 0},
       {0, 1e-4, 5.004e-4},
       {0, 1, 0}},
  };
  for (const auto& c : cases) {
    const Trimmed r = trim(c.t, c.c);
    EXPECT_EQ(r.t, c.t_out) << c.what;
    EXPECT_EQ(r.c, c.c_out) << c.what;
    const std::vector<std::string> block{
        "  Tx waveform trimmed due to intervals (uSec) <1.000",
        "  points initially defined    : " + std::to_string(c.t.size()),
        "  points trimmed              : 1",
        "  points remaining after trim : " + std::to_string(c.t_out.size()),
        "  (see .OUT file for trimmed waveform values)"};
    EXPECT_EQ(r.console, block) << c.what;
    const int at = testsupport::find_line(r.listing, " Waveform after trimming tiny delta times");
    EXPECT_EQ(at, static_cast<int>(c.t.size()) + 1 + 4) << c.what;
    EXPECT_TRUE(r.stop.empty()) << c.what;
  }
}

TEST(WaveformTrim, ThreeSamplesAreEnoughTwoStopTheRun) {
  // Three samples left after trimming: accepted.
  Trimmed r = trim({0, 1e-4, 2e-4, 3e-4}, {0, 1, 0.005, 0});
  EXPECT_EQ(r.c, (std::vector<double>{0, 1, 0}));
  EXPECT_TRUE(r.stop.empty());
  // Fewer left: the block, then the error, and the stop after a pause.
  r = trim({0, 1e-4, 2e-4, 3e-4}, {0, 0.005, 0.005, 0});
  EXPECT_LT(r.t.size(), 3u);
  ASSERT_FALSE(r.console.empty());
  EXPECT_EQ(r.console.back(), "  (see .OUT file for trimmed waveform values)");
  EXPECT_EQ(r.stop, (std::vector<std::string>{"  >>>>>ERROR: less that 3 points remain on waveform"}));
  // Short intervals that leave two samples stop the same way.
  r = trim({0, 0.2e-6, 0.4e-6, 0.6e-6}, {0, 1, 1, 0});
  EXPECT_LT(r.t.size(), 3u);
  EXPECT_EQ(r.stop, (std::vector<std::string>{"  >>>>>ERROR: less that 3 points remain on waveform"}));
}

// Every pass of the short-interval loop removes a sample, so it ends even
// when every sample lies at the same time.
TEST(WaveformTrim, ShortIntervalLoopAlwaysEnds) {
  std::vector<double> t(200, 1e-3), c(200, 1.0);
  c.front() = 0;
  c.back() = 0;
  const Trimmed r = trim(t, c);
  EXPECT_LE(r.t.size(), 2u);
  EXPECT_FALSE(r.stop.empty());
}

TEST(WaveformTrim, NothingToTrimWritesOnlyTheTable) {
  const Trimmed r = trim({0, 1e-4, 5e-4, 6e-4}, {0, 1, 1, 0});
  EXPECT_TRUE(r.console.empty());
  EXPECT_EQ(r.listing.size(), 5u);
  EXPECT_EQ(r.c.size(), 4u);
}

struct FileRead {
  int32_t NTXI = 0;
  std::vector<double> t, c;
  std::vector<std::string> console, listing, stop;
};

FileRead read_file(const std::string& text, int32_t IPRINT = 0) {
  TempDir d;
  d.write("wave.txt", text);
  textio::OutFile listing;
  EXPECT_TRUE(listing.open((d / "RUN.OUT").string()));
  double TTXI[200] = {}, TXI[200] = {};
  FileRead r;
  {
    CaptureStdout cap;
    try {
      read_waveform_file((d / "wave.txt").string(), IPRINT, listing, r.NTXI, Vec1(TTXI), Vec1(TXI));
    } catch (const textio::FatalStop& s) {
      r.stop = s.lines();
    }
    r.console = cap.lines();
  }
  listing.close();
  r.listing = testsupport::read_lines(d / "RUN.OUT");
  r.t.assign(TTXI, TTXI + r.NTXI);
  r.c.assign(TXI, TXI + r.NTXI);
  return r;
}

std::string samples(int from, int to) {
  std::string s;
  for (int k = from; k <= to; ++k)
    s += std::to_string(k * 1e-5) + "  " + std::to_string(k % 7 == 0 ? 0.0 : 0.5) + "\n";
  return s;
}

TEST(WaveformFile, MaxwellLayout) {
  const std::string head =
      "MAXWELL CONFIGURATION   \nsome header\nSTART OF DIGITAL WAVEFORM\ncolumn titles\n";
  FileRead r = read_file(head + "0 0\n1e-4 1\r\n\n2e-4 0.5\nEND OF DIGITAL WAVEFORM\n9 9\n", 1);
  EXPECT_TRUE(r.stop.empty());
  EXPECT_EQ(r.t, (std::vector<double>{0, 1e-4, 2e-4}));
  EXPECT_EQ(r.c, (std::vector<double>{0, 1, 0.5}));
  EXPECT_TRUE(r.console.empty());
  // IPRINT = 1 echoes the samples to the listing.
  EXPECT_EQ(r.listing, (std::vector<std::string>{" NTXI= 3", " 1   TTXI(K)= 0   TXI(K)= 0",
                                                  " 2   TTXI(K)= 0.0001   TXI(K)= 1",
                                                  " 3   TTXI(K)= 0.0002   TXI(K)= 0.5"}));
  // Without the end marker the samples run to 200, and the rest are counted.
  r = read_file(head + samples(1, 250));
  EXPECT_EQ(r.NTXI, 200);
  EXPECT_DOUBLE_EQ(r.t.back(), 200e-5);
  EXPECT_TRUE(testsupport::has_block(r.console, {" >>>>>          Samples read        : 200",
                                    " >>>>>          Samples in the file : 250"}));
  EXPECT_FALSE(r.listing.empty());
}

TEST(WaveformFile, PlainLayoutAndItsBound) {
  // A measured waveform of 3841 samples: 200 are read, and both counts are
  // reported on the console and in the listing.
  FileRead r = read_file(samples(1, 3841));
  EXPECT_EQ(r.NTXI, 200);
  const std::vector<std::string> block{
      "",
      " >>>>> WARNING: The Tx waveform file holds more samples than",
      " >>>>>          are read (at most 200); the waveform is cut.",
      " >>>>>          Samples read        : 200",
      " >>>>>          Samples in the file : 3841",
      " >>>>>          Reduce the waveform to at most 200 samples",
      " >>>>>          (tools/resample_waveform.py) and re-run.",
      ""};
  EXPECT_EQ(slice(r.console, 0, block.size()), block);
  EXPECT_EQ(r.listing, block);
  // Blank records are read past; values may be separated by commas.
  r = read_file("\n0, 0\n  \n1e-4,1\n2e-4 0\n");
  EXPECT_EQ(r.c, (std::vector<double>{0, 1, 0}));
  EXPECT_TRUE(r.console.empty());
}

TEST(WaveformFile, RecordsThatAreNotSamplesStopTheRun) {
  const struct {
    const char* what;
    std::string text;
    std::string record_line;
  } cases[] = {
      // A blank before the Maxwell marker: the plain layout, whose first
      // record is then not a sample.
      {"blank before MAXWELL CONFIGURATION",
       " MAXWELL CONFIGURATION\nSTART OF DIGITAL WAVEFORM\nx\n0 0\n1e-4 1\n2e-4 0\n",
       " >>>>>         record 1 is not a time and a current:"},
      {"text in a plain file", "0 0\n1e-4 1\ntime current\n2e-4 0\n",
       " >>>>>         record 3 is not a time and a current:"},
      {"one value", "0 0\n1e-4\n2e-4 0\n", " >>>>>         record 2 is not a time and a current:"},
      {"not finite", "0 0\n1e-4 nan\n2e-4 0\n",
       " >>>>>         record 2 is not a time and a current:"},
      {"Maxwell sample", "MAXWELL CONFIGURATION\nSTART OF DIGITAL WAVEFORM\nx\n0 0\nbad\n",
       " >>>>>         record 5 is not a time and a current:"},
  };
  for (const auto& c : cases) {
    const FileRead r = read_file(c.text);
    ASSERT_GE(r.stop.size(), 4u) << c.what;
    EXPECT_EQ(r.stop[0], "") << c.what;
    EXPECT_EQ(r.stop[2], c.record_line) << c.what;
    EXPECT_EQ(r.stop.back(), "") << c.what;
  }
  // Fewer than three samples, none, or no file at all.
  EXPECT_EQ(read_file("0 0\n1e-4 1\n").stop,
            (std::vector<std::string>{"  >>>>>ERROR: less that 3 points remain on waveform"}));
  EXPECT_EQ(read_file("MAXWELL CONFIGURATION\n").stop.at(2), " >>>>>         holds no samples.");
  TempDir d;
  textio::OutFile listing;
  int32_t NTXI = 0;
  double TTXI[200], TXI[200];
  try {
    read_waveform_file((d / "missing.txt").string(), 0, listing, NTXI, Vec1(TTXI), Vec1(TXI));
    ADD_FAILURE() << "no stop";
  } catch (const textio::FatalStop& s) {
    EXPECT_EQ(s.lines().at(1).rfind(" >>>>> ERROR : Unable to open the Tx waveform file ", 0), 0u);
    EXPECT_EQ(s.stop_text(), textio::kProgramAborted);
  }
}

}  // namespace
}  // namespace tarv
