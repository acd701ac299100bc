// The transmitter waveform: reading a waveform file named by a "#WAVEFORM#"
// record, and trimming a sampled waveform before the engine gets it.
#pragma once

#include <cstdint>
#include <string>

#include "response/onebased.hpp"
#include "textio/console.hpp"

namespace tarv {

// Opens the waveform file `name` as an existing file, reads up to 200 samples
// (times in seconds into TTXI, currents into TXI, count into NTXI), echoes
// them to the listing when IPRINT = 1, and trims them with
// CHECKWAVEFORMTINYTAILS.
void read_waveform_file(const std::string& name, int32_t IPRINT, textio::OutFile& listing,
                        int32_t& NTXI, Vec1 TTXI, Vec1 TXI);

// Trims a sampled waveform in place: near-zero current at its start and end,
// and samples closer together than one microsecond.
void CHECKWAVEFORMTINYTAILS(int32_t& NTXI, Vec1 TTXI, Vec1 TXI, textio::OutFile& listing);

}  // namespace tarv
