/*
 * Builds the frame rotation from degrees or from the run configuration, and corrects each station
 * by first shifting it back by the position lag along its flight direction, then rotating it. The
 * correction remembers the raw position of the previous station.
 */
#include "driver/positions.hpp"

#include <cmath>

#include "dataio/run_config.hpp"

namespace tarv {

Rotation Rotation::from_degrees(double dec, double xref, double yref, int32_t iadd_loc) {
  Rotation r;
  r.on = true;
  const double rad = dec * 0.017453292519943295;
  r.cos = std::cos(rad);
  r.sin = std::sin(rad);
  r.xref = xref;
  r.yref = yref;
  r.add_back = iadd_loc != 0;
  return r;
}

Rotation Rotation::from_config(const RunConfig& cfg) {
  Rotation r;
  r.on = cfg.rotate;
  r.cos = cfg.rot_cos;
  r.sin = cfg.rot_sin;
  r.xref = cfg.Rot_XREF;
  r.yref = cfg.Rot_YREF;
  r.add_back = cfg.rot_add_back;
  return r;
}

XY rotate_position(XY p, const Rotation& rot) {
  if (!rot.on) return p;
  const double dx = p.x - rot.xref;
  const double dy = p.y - rot.yref;
  // With Rot_DEC 90 (cos 0, sin 1), dx 1, dy 0 gives (0, -1).
  XY q{rot.cos * dx + rot.sin * dy, rot.cos * dy - rot.sin * dx};
  if (rot.add_back) {
    q.x += rot.xref;
    q.y += rot.yref;
  }
  return q;
}

XY shift_back(XY p, XY dir, double lag) {
  const double d = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  // Written as !(d > 0) so that a NaN length also leaves the point unshifted.
  if (!(d > 0)) return p;
  return {p.x - lag * dir.x / d, p.y - lag * dir.y / d};
}

XY StationPositions::correct(XY raw, double x0) {
  XY p = raw;
  if (poslag_ != 0) {
    // For example, POSLAG 1 and X0 20 give a lag of 10, half the separation.
    const double lag = poslag_ * 0.5 * x0;
    if (first_) {
      if (second_) p = shift_back(raw, {second_->x - raw.x, second_->y - raw.y}, lag);
    } else {
      p = shift_back(raw, {raw.x - prev_.x, raw.y - prev_.y}, lag);
    }
  }
  first_ = false;
  // The raw position is kept, not the shifted one, so every direction is taken between raw
  // positions.
  prev_ = raw;
  return rotate_position(p, rot_);
}

}  // namespace tarv
