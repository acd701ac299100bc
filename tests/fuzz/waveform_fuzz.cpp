// libFuzzer target: a transmitter waveform file of any bytes through the
// waveform reader (both layouts) and the trimming of its samples. A fatal
// stop is an answer; a crash, a hang, a sanitizer report or a trimming loop
// that does not end is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dataio/waveform.hpp"
#include "textio/fatal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return true;
  }();
  (void)quiet;
  // The file's records, as the reader gets them: one per line, the line end
  // (and a carriage return before it) removed.
  std::vector<std::string> records;
  std::string rec;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      if (!rec.empty() && rec.back() == '\r') rec.pop_back();
      records.push_back(rec);
      rec.clear();
    } else {
      rec.push_back(c);
    }
  }
  if (!rec.empty()) records.push_back(rec);

  double ttxi[tarv::kWaveformSamples] = {}, txi[tarv::kWaveformSamples] = {};
  textio::OutFile listing;  // not open: the listing lines are dropped
  try {
    const tarv::WaveformRead r =
        tarv::read_waveform_records(records, "FUZZ.WAV", tarv::Vec1(ttxi), tarv::Vec1(txi));
    int32_t NTXI = r.read;
    if (NTXI > tarv::kWaveformSamples) __builtin_trap();  // never more than the arrays hold
    tarv::CHECKWAVEFORMTINYTAILS(NTXI, tarv::Vec1(ttxi), tarv::Vec1(txi), listing);
    if (NTXI < 0 || NTXI > r.read) __builtin_trap();  // trimming only removes samples
  } catch (const textio::FatalStop&) {
  }
  return 0;
}
