/*
 * Checks the sheet that shows one mode: six component maps and a picture of the transverse field
 * lines. Most tests build the fields in memory from a computed TE11 mode, make a sheet with given
 * settings and compare its maps, scales and captions. The last one reads small files from a
 * scratch folder, to check how the components of a mode are gathered and when that is refused.
 */
#include "overview/mode_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/mode_grid.h"
#include "core/error.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using modes::FieldComponent;
using testing::ModeGrid;
using testing::ScratchFolder;

// Ez stays without a grid, as a TE mode has none; without with_h the three H grids are left out
// too. The common factor of phase 0.3 rad gives the values both a real and an imaginary part, so a
// mix-up of the two shows.
ModeFields TE11Fields(int side, bool with_h = true) {
  ModeFields fields;
  fields.name = "te11";
  fields.side = static_cast<std::size_t>(side);
  for (const FieldComponent c : modes::kFieldComponents) {
    if (c == FieldComponent::kEz || (!with_h && !modes::IsElectric(c))) continue;
    fields.grids[static_cast<std::size_t>(c)] = ModeGrid("TE11", c, side, std::polar(1.0, 0.3));
  }
  return fields;
}

// The maps lie in component order, three to a field: first is 0 for E and 3 for H.
double Largest(const ModeSheet& sheet, std::size_t first) {
  double largest = 0;
  for (std::size_t k = first; k < first + 3; ++k) {
    for (const float v : sheet.maps[k].values) largest = std::max(largest, static_cast<double>(std::abs(v)));
  }
  return largest;
}

// Each field's three maps share one scale; the signed parts are centred on 0 and follow the phase.
TEST(ModeSheetTest, MapsShareTheirFieldsScaleAtTheQuantityAndPhase) {
  const ModeFields fields = TE11Fields(21);
  ModeSheetSettings settings;
  const ModeSheet amplitude = MakeModeSheet(fields, settings);
  EXPECT_FALSE(amplitude.maps[static_cast<std::size_t>(FieldComponent::kEz)].present);
  EXPECT_EQ(amplitude.lo[0], 0);
  // Exact equality holds because the upper limit must be one of the values shown, not a rounded or
  // widened one.
  EXPECT_EQ(amplitude.hi[0], Largest(amplitude, 0));
  EXPECT_EQ(amplitude.hi[1], Largest(amplitude, 3));

  settings.quantity = FieldQuantity::kRealPart;
  settings.phase_degrees = 90;
  const ModeSheet real = MakeModeSheet(fields, settings);
  EXPECT_TRUE(real.signed_values);
  EXPECT_EQ(real.lo[1], -real.hi[1]);
  const ComplexGrid& hz = *fields.Grid(FieldComponent::kHz);
  const std::vector<float>& shown = real.maps[static_cast<std::size_t>(FieldComponent::kHz)].values;
  for (std::size_t i = 1; i <= 21; i += 5) {
    for (std::size_t j = 1; j <= 21; j += 4) {
      // The map is a flat array counted from 0 with j running fastest, while the grid counts from
      // 1: (6, 5) is element 5 * 21 + 4 = 109.
      EXPECT_EQ(shown[(i - 1) * 21 + (j - 1)], static_cast<float>(-hz.im(i, j)));  // Re(F e^{j 90}) = -Im F
    }
  }
}

TEST(ModeSheetTest, ThePictureShowsTheTransverseFieldsThatAreThere) {
  ModeSheetSettings settings;
  settings.phase_degrees = 45;
  const ModeSheet both = MakeModeSheet(TE11Fields(31), settings);
  EXPECT_TRUE(both.picture.has_e && both.picture.has_h);
  EXPECT_EQ(both.picture.caption, "te11: E solid, H dashed, phase 45\u00b0");
  const ModeSheet e_only = MakeModeSheet(TE11Fields(31, false), settings);
  EXPECT_TRUE(e_only.picture.has_e);
  EXPECT_FALSE(e_only.picture.has_h);
  EXPECT_EQ(e_only.picture.caption, "te11: E, phase 45\u00b0");
  // Asking for H where the mode has E alone raises no error; the caption says which files would be
  // needed.
  settings.fields = TransverseFields::kH;
  EXPECT_EQ(MakeModeSheet(TE11Fields(31, false), settings).picture.caption,
            "te11: no transverse field (it needs .ex and .ey, or .hx and .hy)");
}

TEST(ModeSheetTest, ReadingRefusesNoFilesAndGridsOfTwoSizes) {
  ScratchFolder dir;
  // The first line gives the points per side, then comes one "real,imaginary" pair per line.
  dir.Write("m.ex", "2,2\r\n1,0\r\n0,1\r\n1,1\r\n0,0\r\n");
  std::string three = "3,3\r\n";
  for (int k = 0; k < 9; ++k) three += "0,0\r\n";
  dir.Write("m.ey", three);
  try {
    // Naming one file is enough for its neighbour m.ey to be read too, which is how the sizes 2
    // and 3 come to clash.
    ReadModeFields(dir / "m.ex");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "The components of one mode must have grids of one size: \"" +
                                         (dir / "m.ex") + "\" has 2 points per side, \"" + (dir / "m.ey") +
                                         "\" has 3");
  }
  EXPECT_THROW(ReadModeFields(dir / "none.ex"), Error);
  // With m.ey gone the same m.ex reads well, here named without its extension.
  const ModeFields one = [&] {
    std::filesystem::remove(dir / "m.ey");
    return ReadModeFields(dir / "m");
  }();
  EXPECT_EQ(one.name, "m");
  EXPECT_EQ(one.side, 2u);
  ASSERT_NE(one.Grid(FieldComponent::kEx), nullptr);
  // The second pair, "0,1", lands at (1, 2), so the file too runs through j first.
  EXPECT_EQ(one.Grid(FieldComponent::kEx)->im(1, 2), 1);
}

}  // namespace
}  // namespace qbem
