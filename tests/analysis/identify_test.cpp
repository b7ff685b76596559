#include "analysis/identify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/error.h"
#include "fielddata/complex_grid.h"
#include "modes/circular_mode.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using modes::CircularMode;
using modes::FieldComponent;
using modes::ModeKind;
using testing::ScratchFolder;

// Complex noise of `share` times the field's largest magnitude (its root mean square) at every point.
void AddNoise(ComplexGrid& g, double share, std::mt19937& random) {
  double largest = 0;
  for (std::size_t i = 1; i <= g.side; ++i) {
    for (std::size_t j = 1; j <= g.side; ++j) largest = std::max(largest, std::hypot(g.re(i, j), g.im(i, j)));
  }
  std::normal_distribution<double> noise(0, share * largest / std::sqrt(2.0));
  for (std::size_t i = 1; i <= g.side; ++i) {
    for (std::size_t j = 1; j <= g.side; ++j) {
      g.re(i, j) += noise(random);
      g.im(i, j) += noise(random);
    }
  }
}

#ifdef QBEM_GENFIELD_EXE
// qbem-genfield's files of every mode up to TE/TM 4,3, each polarisation turned by 17 degrees, with
// 5 % noise: each component alone and all of a mode's components together. Setting
// QBEM_IDENTIFY_TABLE prints every case.
TEST(IdentifyTest, NamesTheModesOfGeneratedFieldsWithNoise) {
  ScratchFolder dir;
  std::mt19937 random(25);
  const bool print = std::getenv("QBEM_IDENTIFY_TABLE") != nullptr;
  int cases = 0, right = 0;
  std::string wrong;
  for (const ModeKind kind : {ModeKind::kTE, ModeKind::kTM}) {
    for (int m = 0; m <= 4; ++m) {
      for (int n = 1; n <= 3; ++n) {
        const CircularMode mode{kind, m, n};
        const std::string name = modes::ModeName(mode), stem = dir / name;
        const std::string command = "'" QBEM_GENFIELD_EXE "' --mode " + name +
                                    " --component all --points 61 --rotation 17 --out '" + stem +
                                    "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<ComplexGrid> grids;
        std::vector<FieldComponent> components;
        for (const FieldComponent c : modes::kFieldComponents) {
          if (!modes::HasComponent(mode, c)) continue;
          grids.push_back(ReadWholeComplexGrid(stem + "." + std::string(modes::ComponentExtension(c))));
          AddNoise(grids.back(), 0.05, random);
          components.push_back(c);
        }
        std::vector<ComponentField> all;
        for (std::size_t k = 0; k <= grids.size(); ++k) {
          std::vector<ComponentField> fields;
          if (k < grids.size()) {
            fields.push_back(ComponentField{components[k], &grids[k]});
            all.push_back(fields.back());
          } else {
            fields = all;
          }
          const std::vector<ModeMatch> best = IdentifyMode(fields);
          const std::string given =
              k < grids.size() ? std::string(modes::ComponentExtension(components[k])) : "all";
          ++cases;
          right += best[0].mode == mode;
          if (!(best[0].mode == mode)) wrong += " " + name + "." + given + " as " + MatchLine(best[0]) + ";";
          if (print) {
            std::printf("| %s | %s | %s | %s | %s |\n", name.c_str(), given.c_str(),
                        MatchLine(best[0]).c_str(), MatchLine(best[1]).c_str(), MatchLine(best[2]).c_str());
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 30 * 6);
  EXPECT_GE(right, 0.95 * cases) << "named wrongly:" << wrong;
}
#endif

// A guide that fills only part of the grid is named when the radius is given in grid units, and
// the three decimals of the overlap are those of the line.
TEST(IdentifyTest, TheRadiusPlacesTheWall) {
  const CircularMode mode{ModeKind::kTM, 2, 1};
  ComplexGrid g;
  g.side = 81;
  g.re.Allocate(81, 81);
  g.im.Allocate(81, 81);
  const double radius = 25;
  for (int i = 1; i <= 81; ++i) {
    for (int j = 1; j <= 81; ++j) {
      const auto v = modes::ModeFieldAt(mode, FieldComponent::kEz, (i - 41) / radius, (j - 41) / radius, 0.4);
      g.re(i, j) = v.real();
      g.im(i, j) = v.imag();
    }
  }
  const std::vector<ModeMatch> fitted = IdentifyMode({{FieldComponent::kEz, &g}}, radius);
  EXPECT_EQ(fitted[0].mode, mode);
  EXPECT_EQ(MatchLine(fitted[0]), "TM21 1.000");
  EXPECT_EQ(fitted.size(), 2u * 7 * 4);
  EXPECT_LT(IdentifyMode({{FieldComponent::kEz, &g}})[0].overlap, 0.9);  // the wall at the grid's edge
}

TEST(IdentifyTest, RefusesWhatItCannotName) {
  ComplexGrid a, b;
  a.side = 5;
  a.re.Allocate(5, 5);
  a.im.Allocate(5, 5);
  b.side = 7;
  b.re.Allocate(7, 7);
  b.im.Allocate(7, 7);
  EXPECT_THROW(IdentifyMode({}), Error);
  EXPECT_THROW(IdentifyMode({{FieldComponent::kEx, &a}, {FieldComponent::kEy, &b}}), Error);
  EXPECT_THROW(IdentifyMode({{FieldComponent::kEx, &a}}, -2), Error);
  EXPECT_EQ(IdentifyMode({{FieldComponent::kEx, &a}})[0].overlap, 0);  // a field of zeros fits nothing
}

}  // namespace
}  // namespace qbem
