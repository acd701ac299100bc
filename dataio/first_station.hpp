// The second station of a flightline: the flight direction at the first
// station of a line is taken towards the next station, so the station loop
// looks one station ahead at every new flightline.
#pragma once

#include <cstdint>

#include "dataio/ascii_reader.hpp"
#include "dataio/station_source.hpp"

namespace tarv {

// Looks at the station after the first station of flightline LINE.
//
// Call it right after the first station's record was read and accepted; the
// file position is where the station loop will read next. The routine reads
// ahead: blank records and comments ("/" in column 1) are read past; in
// line-header mode a "Line" header is parsed and its number becomes LINE2
// (without a header in between, LINE2 is LINE: the next station is on the
// same line); "*" fields become the dummy. Then the NVAR values of the next
// record are read; a record that a "/" cuts short still gives the second
// station when the LINE (outside line-header mode), X and Y columns all come
// before the slash:
//  - end of file: the end-of-file block and a pause; EndOfFile;
//  - values that cannot all be read: the read-error block and a pause;
//    ReadError. The failed record is passed over (the station loop continues
//    after it), unless a "Line" header came before it, in which case the file
//    is put back to that header so that the line change is not lost;
//  - otherwise LINE2 (from the LINE column unless in line-header mode), X2 and
//    Y2 are set and Found is returned; when LINE2 differs from LINE the
//    single-station block (with NSKIP) and a pause follow.
// Except for ReadError the file is put back where it was, so the station loop
// reads the looked-at records again. Going back returns to a remembered byte
// offset: its cost does not depend on how many records were looked at.
LookAhead HANDLEFIRSTSTATION(AsciiReader& data, int32_t& LINE, bool& line_header_mode, int32_t& LINE2,
                             int32_t& IX, int32_t& IY, int32_t& ILINE, int32_t& NVAR, int32_t& NSKIP,
                             double& X2, double& Y2);

// The look-ahead's warning blocks, each followed by a pause: no station after
// the first one of flightline LINE, and the next station on another line.
void print_second_station_end_of_file(int32_t LINE);
void print_single_station(int32_t LINE, int32_t NSKIP);

// Goes back to `p`; a file that cannot go back stops the run (the station
// loop would otherwise lose records without a word).
void return_to(AsciiReader& data, const AsciiReader::Position& p);

}  // namespace tarv
