// BDB survey input in the run: the header read in place of the flightline
// check, the column numbers of PAR record 4 checked against its fields, and
// the progress line of data pass 2, which shows the share of the file's
// records done (a BDB file gets no flightline lengths).
#pragma once

#include <cstdint>

#include "dataio/bdb_reader.hpp"
#include "dataio/height_corrected.hpp"
#include "dataio/record_class.hpp"
#include "dataio/run_config.hpp"
#include "textio/console.hpp"

namespace tarv {

// `READHEADERBDB` with the column numbers of record 4, then the checks of
// those numbers against the header's NFIELDS: a mandatory column or a
// channel block beyond the fields stops the run, an optional column beyond
// them is set to zero with the warning of an ASCII column beyond NVAR.
// DATAVALUE is sized to NFIELDS; the height-corrected BDB output (when open)
// takes its channel names from the fields CH1 .. CHn.
void read_bdb_header(RunConfig& cfg, BdbReader& bdb, SurveyState& st, HeightCorrectedBdb& hc_bdb,
                     textio::OutFile& listing);

// The progress line of a BDB run: " Line =", "  Distance =", "  OVERALL  ="
// with the per cent of the header's records processed (integer division;
// 100 when the header counts no records) and "  Stns.processed =".
void bdb_progress_line(int32_t line, double dist, int32_t overall, int32_t NRECORDS, int32_t in_line);

}  // namespace tarv
