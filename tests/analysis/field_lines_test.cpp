#include "analysis/field_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/mode_grid.h"

namespace qbem {
namespace {

using modes::FieldComponent;
using testing::ModeGrid;

InstantField Transverse(const char* mode, bool electric, int side, double phase = 0) {
  const ComplexGrid fx = ModeGrid(mode, electric ? FieldComponent::kEx : FieldComponent::kHx, side);
  const ComplexGrid fy = ModeGrid(mode, electric ? FieldComponent::kEy : FieldComponent::kHy, side);
  return InstantField(fx, fy, phase + 90);  // the modes' transverse parts are imaginary
}

double Distance(Vector2 a, Vector2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// TE01's electric field turns about the axis: every line is a circle about the centre.
TEST(FieldLinesTest, TE01ElectricLinesAreCirclesAboutTheCentre) {
  const InstantField field = Transverse("TE01", true, 61);
  const std::vector<FieldLine> lines = TraceFieldLines(field);
  ASSERT_GE(lines.size(), 4u);
  int closed = 0;
  for (const FieldLine& line : lines) {
    double lo = 1e9, hi = 0, sum = 0;
    for (const Vector2 p : line.points) {
      const double r = Distance(p, {31, 31});
      lo = std::min(lo, r);
      hi = std::max(hi, r);
      sum += r;
    }
    const double mean = sum / static_cast<double>(line.points.size());
    EXPECT_LT(hi - lo, 0.01 * mean) << "a line at radius " << mean;
    closed += line.closed;
  }
  EXPECT_GE(closed, 4);
}

// Every two lines keep at least half the separation (less a step), and every point of the disk
// away from the wall and the critical points has a line within the separation.
TEST(FieldLinesTest, LinesAreEvenlySpaced) {
  for (const char* mode : {"TE01", "TE11", "TM01", "TE21"}) {
    SCOPED_TRACE(mode);
    const InstantField field = Transverse(mode, true, 61);
    const double d = DefaultLineSeparation(field), step = d / 10;
    const std::vector<FieldLine> lines = TraceFieldLines(field);
    ASSERT_FALSE(lines.empty());
    double closest = 1e9;
    for (std::size_t a = 0; a < lines.size(); ++a) {
      for (std::size_t b = a + 1; b < lines.size(); ++b) {
        for (const Vector2 p : lines[a].points) {
          for (const Vector2 q : lines[b].points) closest = std::min(closest, Distance(p, q));
        }
      }
    }
    EXPECT_GE(closest, 0.5 * d - 1.5 * step);
    double widest = 0;
    for (int i = 1; i <= 61; ++i) {
      for (int j = 1; j <= 61; ++j) {
        const Vector2 p{static_cast<double>(i), static_cast<double>(j)};
        const Vector2 f = field.AtPoint(i, j);
        if (Distance(p, {31, 31}) > 30 - d || std::hypot(f.x, f.y) < 0.05 * field.largest()) continue;
        double nearest = 1e9;
        for (const FieldLine& line : lines) {
          for (const Vector2 q : line.points) nearest = std::min(nearest, Distance(p, q));
        }
        widest = std::max(widest, nearest);
      }
    }
    EXPECT_LE(widest, d);
  }
}

// TM01's electric field runs from the axis to the wall: its lines end on the wall circle.
TEST(FieldLinesTest, LinesEndOnTheWall) {
  const InstantField field = Transverse("TM01", true, 61);
  int on_wall = 0;
  for (const FieldLine& line : TraceFieldLines(field)) {
    for (const Vector2 end : {line.points.front(), line.points.back()}) {
      const double r = Distance(end, {31, 31});
      EXPECT_LE(r, 30 + 1e-9);
      on_wall += std::abs(r - 30) < 1e-6;
    }
  }
  EXPECT_GE(on_wall, 10);
}

TEST(FieldLinesTest, FieldsWithoutRoomForLinesHaveNone) {
  const ComplexGrid zero = ModeGrid("TE01", FieldComponent::kEz, 11);  // TE modes have no Ez
  EXPECT_TRUE(TraceFieldLines(InstantField(zero, zero, 0)).empty());
  const ComplexGrid one = ModeGrid("TE11", FieldComponent::kEx, 1);
  EXPECT_TRUE(TraceFieldLines(InstantField(one, one, 0)).empty());
}

// A wall far beyond the grid: the lines end at the grid's edge instead of running off it.
TEST(FieldLinesTest, AWallBeyondTheGridEndsTheLinesAtItsEdge) {
  const ComplexGrid ex = ModeGrid("TE11", FieldComponent::kEx, 21),
                    ey = ModeGrid("TE11", FieldComponent::kEy, 21);
  const std::vector<FieldLine> lines = TraceFieldLines(InstantField(ex, ey, 90, 1e6), 3);
  ASSERT_FALSE(lines.empty());
  for (const FieldLine& line : lines) {
    for (const Vector2 p : line.points) {
      EXPECT_TRUE(p.x >= 1 && p.x <= 21 && p.y >= 1 && p.y <= 21) << p.x << ", " << p.y;
    }
  }
}

}  // namespace
}  // namespace qbem
