/*
 * Checks Bessel functions and the circular modes built from them, against published numbers,
 * against each other and against physical laws. The first tests cover the zeros and the table, the
 * next the reading of mode names and file extensions. The last two sample the fields, on the wall
 * at radius 1 and at points inside it, so an error in a single component shows without any stored
 * field values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modes/bessel.h"
#include "modes/circular_mode.h"

namespace qbem::modes {
namespace {

TEST(BesselTest, ZerosAgreeWithPublishedValues) {
  struct Case {
    const char* name;
    int n, m;
    bool derivative;
    double zero;
  };
  // J0' = -J1, so j'01 equals j11 = 3.8317. J0' is also zero at x = 0, and that zero is not
  // counted, or m = 1 would give 0 here.
  const Case cases[] = {
      {"j'11", 1, 1, true, 1.8411837813406593}, {"j'01 (not the origin)", 0, 1, true, 3.8317059702075125},
      {"j01", 0, 1, false, 2.404825557695773},  {"j11", 1, 1, false, 3.8317059702075125},
      {"j'21", 2, 1, true, 3.0542369282271403}, {"j21", 2, 1, false, 5.135622301840683},
      {"j'31", 3, 1, true, 4.201188941210528},  {"j02", 0, 2, false, 5.520078110286311},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(BesselZero(c.n, c.m, c.derivative), c.zero, 1e-12);
  }
}

TEST(BesselTest, TableFollowsTheExactFunctions) {
  const BesselTable table(7, 26);
  // One maximum is kept over about 30,000 comparisons (8 orders, some 1,900 points, function and
  // derivative), so a bad table gives one failure and not thousands.
  double worst = 0;
  for (int n = 0; n <= 7; ++n) {
    for (double x = 0; x <= 26; x += 0.0137) {
      worst = std::max(worst, std::abs(table.J(n, x) - BesselJ(n, x)));
      worst = std::max(worst, std::abs(table.JPrime(n, x) - BesselJPrime(n, x)));
    }
  }
  EXPECT_LT(worst, 1e-10);
}

TEST(CircularModeTest, NamesReadBackAndRefuseWhatIsNoMode) {
  for (const char* name : {"TE01", "TE11", "TM01", "TE21", "TM43", "TE69"}) {
    SCOPED_TRACE(name);
    const auto mode = ParseModeName(name);
    // The assertion ends the test on an empty result, which the next line would otherwise
    // dereference.
    ASSERT_TRUE(mode);
    EXPECT_EQ(ModeName(*mode), name);
  }
  EXPECT_EQ(ParseModeName("tm12"), (CircularMode{ModeKind::kTM, 1, 2}));
  // Refused are a second index of 0, an unknown kind, one or three digits in place of two, an
  // empty name and a letter among the digits.
  for (const char* bad : {"TE10", "TX11", "TE1", "TE111", "", "TEa1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseModeName(bad));
  }
}

TEST(CircularModeTest, ComponentsByExtension) {
  EXPECT_EQ(ComponentFromExtension("HY"), FieldComponent::kHy);
  EXPECT_EQ(ComponentFromExtension("ez"), FieldComponent::kEz);
  EXPECT_FALSE(ComponentFromExtension("ew"));
  // A TE mode has no electric and a TM mode no magnetic field along the axis.
  EXPECT_FALSE(HasComponent(CircularMode{ModeKind::kTE, 1, 1}, FieldComponent::kEz));
  EXPECT_FALSE(HasComponent(CircularMode{ModeKind::kTM, 0, 1}, FieldComponent::kHz));
}

// The boundary conditions tell a wrong sign or a swapped Bessel zero at once: the tangential E
// vanishes on the wall, and a TE mode's Hz has zero slope there.
TEST(CircularModeTest, FieldsMeetTheWall) {
  for (const char* name : {"TE11", "TE01", "TE21", "TM01", "TM11", "TM32"}) {
    SCOPED_TRACE(name);
    const CircularMode mode = *ParseModeName(name);
    // The nine angles 0.1, 0.8 .. 5.7 miss the axes, where a component can vanish by symmetry and
    // hide an error.
    for (double phi = 0.1; phi < 6.2; phi += 0.7) {
      const double x = std::cos(phi), y = std::sin(phi);
      const Complex ex = ModeFieldAt(mode, FieldComponent::kEx, x, y);
      const Complex ey = ModeFieldAt(mode, FieldComponent::kEy, x, y);
      // The part of E along the wall: the field projected on the unit vector (-sin phi, cos phi).
      const Complex e_phi = -ex * std::sin(phi) + ey * std::cos(phi);
      // The 1 keeps the bound usable where the field itself is near zero; the other terms scale it
      // with strong fields.
      EXPECT_LT(std::abs(e_phi), 1e-9 * (1 + std::abs(ex) + std::abs(ey)));
      if (mode.kind == ModeKind::kTM) {
        EXPECT_LT(std::abs(ModeFieldAt(mode, FieldComponent::kEz, x, y)), 1e-9);
      }
    }
  }
}

// A polarisation turned by psi is the field turned as a whole: F_psi(R p) = R F(p).
TEST(CircularModeTest, RotationTurnsTheWholeField) {
  // These modes repeat every 180, 90 and 60 degrees up to sign, so a turn of 17 degrees that is
  // left out or reversed cannot pass unseen.
  const double psi = 17 * std::numbers::pi / 180;
  for (const char* name : {"TE11", "TM21", "TE32"}) {
    SCOPED_TRACE(name);
    const CircularMode mode = *ParseModeName(name);
    for (const auto& [px, py] : {std::pair{0.3, 0.2}, std::pair{-0.5, 0.6}, std::pair{0.1, -0.8}}) {
      const double qx = px * std::cos(psi) - py * std::sin(psi), qy = px * std::sin(psi) + py * std::cos(psi);
      for (const bool electric : {true, false}) {
        const auto fx = electric ? FieldComponent::kEx : FieldComponent::kHx;
        const auto fy = electric ? FieldComponent::kEy : FieldComponent::kHy;
        const Complex ax = ModeFieldAt(mode, fx, px, py), ay = ModeFieldAt(mode, fy, px, py);
        // The turned mode is sampled at the turned point q, the plain one at p; turning the vector
        // a by psi must then give b.
        const Complex bx = ModeFieldAt(mode, fx, qx, qy, psi), by = ModeFieldAt(mode, fy, qx, qy, psi);
        EXPECT_LT(std::abs(bx - (ax * std::cos(psi) - ay * std::sin(psi))),
                  1e-9 * (std::abs(ax) + std::abs(ay)));
        EXPECT_LT(std::abs(by - (ax * std::sin(psi) + ay * std::cos(psi))),
                  1e-9 * (std::abs(ax) + std::abs(ay)));
      }
    }
  }
}

}  // namespace
}  // namespace qbem::modes
