// Station positions: the position-lag shift and the optional rotation of the
// coordinate frame, applied in that order to every station of data pass 2
// before the engine call. The corrected X, Y go to the engine and to every
// CDI output; the distance along the line is measured on the raw positions,
// so the caller keeps those itself.
//
// Position lag. lag = POSLAG x 0.5 x X0 (X0 being the station's own Tx-Rx
// separation when it comes from a data column). The station is moved back
// along the direction of flight by `lag`: X - lag dx/d, Y - lag dy/d, where
// (dx, dy) is the raw position minus the previous raw position of the line,
// and d its length. The first station of a flightline has no previous one:
// its direction is the second station of the line minus the station itself,
// so it is shifted along the direction towards the second station.
// POSLAG = 1 puts the station at the Tx-Rx midpoint; negative values move it
// forward; 0 switches the shift off.
//
// Zero-length direction. When the direction has length zero (two consecutive
// stations at the same place, a second station at the first one's place) the
// shift is undefined; the station is then left unshifted. The same holds for
// the first station of a line when no second station could be read (end of
// file right after it): the direction is unknown and the station stays put,
// rather than being pushed along the direction of some earlier line.
//
// Rotation (a #ROTATE# record): with dx = X - Rot_XREF, dy = Y - Rot_YREF,
// X = cos dx + sin dy and Y = cos dy - sin dx, with cos and sin of Rot_DEC
// (degrees); the reference point is added back when Rot_IADD_LOC is not 0.
#pragma once

#include <cstdint>
#include <optional>

namespace tarv {

struct RunConfig;

struct XY {
  double x = 0;
  double y = 0;
};

// The rotation of the coordinate frame, derived once from the #ROTATE# record.
struct Rotation {
  bool on = false;
  double cos = 1, sin = 0;        // of Rot_DEC x 0.017453292519943295
  double xref = 0, yref = 0;      // Rot_XREF, Rot_YREF
  bool add_back = false;          // Rot_IADD_LOC not 0

  static Rotation from_degrees(double dec, double xref, double yref, int32_t iadd_loc);
  static Rotation from_config(const RunConfig& cfg);
};

// Rotates (x, y) about the reference point; a no-op when rotation is off.
XY rotate_position(XY p, const Rotation& rot);

// Shifts `p` back by `lag` along `dir`; unshifted when `dir` has length zero.
XY shift_back(XY p, XY dir, double lag);

// The per-line state of the lag correction plus the rotation.
//
// Use in the station loop: at the first station of every flightline call
// start_line() with the second station's raw position from the look-ahead
// (std::nullopt when none could be read), then correct() for that station and
// for each further station of the line, in file order.
class StationPositions {
 public:
  StationPositions(int32_t poslag, const Rotation& rot) : poslag_(poslag), rot_(rot) {}

  void start_line(std::optional<XY> second_station) {
    first_ = true;
    second_ = second_station;
  }

  // Returns the corrected position of the station at raw position `raw`
  // with Tx-Rx separation `x0`, and remembers `raw` as the previous position.
  XY correct(XY raw, double x0);

  // Raw position of the previous station (after correct()).
  XY previous() const { return prev_; }

 private:
  int32_t poslag_;
  Rotation rot_;
  bool first_ = true;
  std::optional<XY> second_;
  XY prev_;
};

}  // namespace tarv
