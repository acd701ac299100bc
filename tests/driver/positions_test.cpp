// Station position corrections: the lag shift along the flight direction and
// the rotation about a reference point.
#include "driver/positions.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "dataio/run_config.hpp"

namespace tarv {
namespace {

constexpr double kTol = 1e-9;

void expect_xy(XY got, double x, double y) {
  EXPECT_NEAR(got.x, x, kTol);
  EXPECT_NEAR(got.y, y, kTol);
}

TEST(Rotation, CasesAboutTheReferencePoint) {
  struct Case {
    double dec, xref, yref;
    int iadd;
    XY in;
    XY want;
  } cases[] = {
      // A quarter turn without add-back: one metre east of the reference
      // point ends up one metre "south" in the rotated frame.
      {90, 1000, 2000, 0, {1001, 2000}, {0, -1}},
      // The same with add-back: relative to the reference point.
      {90, 1000, 2000, 1, {1001, 2000}, {1000, 1999}},
      // No rotation, added back: the coordinates come out unchanged.
      {0, 1000, 2000, 1, {1234.5, -678.25}, {1234.5, -678.25}},
      // No rotation, not added back: a pure shift of origin.
      {0, 1000, 2000, 0, {1234.5, -678.25}, {234.5, -2678.25}},
      // 180 degrees turns the offset round.
      {180, 10, 20, 1, {13, 24}, {7, 16}},
      // A 30 degree rotation: a point 30 degrees off the X axis lands on the
      // new X axis at the same distance.
      {30, 0, 0, 0, {0.8660254037844386, 0.5}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DEC=" << c.dec << " IADD=" << c.iadd);
    expect_xy(rotate_position(c.in, Rotation::from_degrees(c.dec, c.xref, c.yref, c.iadd)), c.want.x,
              c.want.y);
  }
  // Off: nothing changes.
  expect_xy(rotate_position({5, 6}, Rotation{}), 5, 6);
}

TEST(Rotation, TakenFromTheRunConfiguration) {
  RunConfig cfg;
  cfg.rotate = true;
  cfg.rot_cos = 0;
  cfg.rot_sin = 1;
  cfg.Rot_XREF = 100;
  cfg.Rot_YREF = 200;
  cfg.rot_add_back = false;
  expect_xy(rotate_position({101, 200}, Rotation::from_config(cfg)), 0, -1);
  cfg.rotate = false;
  expect_xy(rotate_position({101, 200}, Rotation::from_config(cfg)), 101, 200);
}

// A straight line flown east, stations 10 m apart, X0 = 20 m. With POSLAG = 1
// every station moves back (west) by 10 m, the first one included: its
// direction is taken towards the second station.
TEST(PositionLag, LineFlownEastMovesEveryStationBack) {
  StationPositions pos(1, Rotation{});
  pos.start_line(XY{510, 100});
  expect_xy(pos.correct({500, 100}, 20), 490, 100);
  expect_xy(pos.correct({510, 100}, 20), 500, 100);
  expect_xy(pos.correct({520, 100}, 20), 510, 100);
  // The previous position is the raw one, not the shifted one.
  expect_xy(pos.previous(), 520, 100);
}

TEST(PositionLag, FactorsAndDirections) {
  struct Case {
    const char* what;
    int poslag;
    double x0;
    XY first, second;  // raw positions of the first two stations
    XY want_first, want_second;
  } cases[] = {
      {"off", 0, 20, {0, 0}, {3, 4}, {0, 0}, {3, 4}},
      // Direction (3,4)/5; lag 10.
      {"diagonal", 1, 20, {0, 0}, {3, 4}, {-6, -8}, {-3, -4}},
      // POSLAG 2: the full separation.
      {"factor two", 2, 10, {0, 0}, {0, -7}, {0, 10}, {0, 3}},
      // Negative POSLAG moves the stations forward.
      {"forward", -1, 20, {100, 0}, {90, 0}, {90, 0}, {80, 0}},
      // A negative X0 (offset column) reverses the shift like POSLAG does.
      {"negative X0", 1, -20, {0, 0}, {10, 0}, {10, 0}, {20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationPositions pos(c.poslag, Rotation{});
    pos.start_line(c.second);
    expect_xy(pos.correct(c.first, c.x0), c.want_first.x, c.want_first.y);
    expect_xy(pos.correct(c.second, c.x0), c.want_second.x, c.want_second.y);
  }
}

// A new flightline takes its first direction from its own second station,
// not from the last station of the previous line.
TEST(PositionLag, NewLineUsesItsOwnSecondStation) {
  StationPositions pos(1, Rotation{});
  pos.start_line(XY{10, 0});
  pos.correct({0, 0}, 2);
  pos.correct({10, 0}, 2);
  // Line 2 flown north, starting far from where line 1 ended.
  pos.start_line(XY{50, 60});
  expect_xy(pos.correct({50, 50}, 2), 50, 49);
  expect_xy(pos.correct({50, 60}, 2), 50, 59);
}

// A zero-length direction leaves the station where it is, and the run goes on
// normally once the stations move again.
TEST(PositionLag, ZeroLengthDirectionLeavesStationUnshifted) {
  {
    SCOPED_TRACE("second station at the first station's place");
    StationPositions pos(1, Rotation{});
    pos.start_line(XY{7, 8});
    XY p = pos.correct({7, 8}, 20);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
  }
  {
    SCOPED_TRACE("two consecutive stations at one place");
    StationPositions pos(1, Rotation{});
    pos.start_line(XY{10, 0});
    pos.correct({0, 0}, 20);
    expect_xy(pos.correct({10, 0}, 20), 0, 0);
    XY p = pos.correct({10, 0}, 20);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 0);
    expect_xy(pos.correct({20, 0}, 20), 10, 0);
  }
  {
    SCOPED_TRACE("no second station could be read");
    StationPositions pos(1, Rotation{});
    pos.start_line(std::nullopt);
    XY p = pos.correct({3, 4}, 20);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
  }
}

// The lag shift comes first, the rotation after it.
TEST(PositionLag, ShiftThenRotate) {
  StationPositions pos(1, Rotation::from_degrees(90, 1000, 2000, 0));
  pos.start_line(XY{1011, 2000});
  // Shifted from (1001, 2000) back to (991, 2000), then rotated: (0, 9).
  expect_xy(pos.correct({1001, 2000}, 20), 0, 9);
}

}  // namespace
}  // namespace tarv
