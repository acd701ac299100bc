// The transmitter waveform: reading a waveform file named by a "#WAVEFORM#"
// record, and trimming a sampled waveform before the engine gets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "response/onebased.hpp"
#include "textio/console.hpp"

namespace tarv {

// Most samples a waveform holds (TTXI, TXI).
constexpr int32_t kWaveformSamples = 200;

// What the reader found: samples kept (at most 200), samples in the file,
// and whether the file has the Maxwell layout.
struct WaveformRead {
  int32_t read = 0;
  long in_file = 0;
  bool maxwell = false;
};

// Reads the samples of a waveform file's records. Maxwell layout (first
// record "MAXWELL CONFIGURATION", trailing blanks ignored): the samples
// follow the record after "START OF DIGITAL WAVEFORM" and end at "END OF
// DIGITAL WAVEFORM" or the end of the file. Plain layout (any other first
// record): every non-blank record is a sample (blank records are read past
// in both layouts, as free format does). A sample is a time in seconds
// and a current, in free format; a sample record that is not two finite
// numbers stops the run naming the file (`name`) and the record. The first
// 200 samples go into TTXI and TXI; the rest are counted.
WaveformRead read_waveform_records(const std::vector<std::string>& records,
                                   const std::string& name, Vec1 TTXI, Vec1 TXI);

// Opens the waveform file `name` (an existing regular file), reads up to 200
// samples (times in seconds into TTXI, currents into TXI, count into NTXI),
// warns on the console and in the listing with the samples read and the
// samples in the file when the file holds more, and echoes the samples to
// the listing when IPRINT = 1 ("NTXI=", then "  TTXI(K)=", "  TXI(K)=").
void read_waveform_file(const std::string& name, int32_t IPRINT, textio::OutFile& listing,
                        int32_t& NTXI, Vec1 TTXI, Vec1 TXI);

// CHECKWAVEFORMTINYTAILS: trims a sampled waveform in place: near-zero
// current at its start and end, and samples closer together than one
// microsecond, with the console and listing reports of each. Fewer than 3
// samples left stops the run (after a pause).
void CHECKWAVEFORMTINYTAILS(int32_t& NTXI, Vec1 TTXI, Vec1 TXI, textio::OutFile& listing);

}  // namespace tarv
