/*
 * Drives ReadFieldData from end to end: text files of complex field values go in, and the sampled
 * grid, its extremes, contour levels and axis texts are checked in the Session that comes out. A
 * fixture holds one Session and one Controls for a test. Helpers write a small field whose value
 * is a function of the point, or choose a stored sample, and set the boxes to match before the
 * read. Because the Session is reused by successive reads within a test, the checks also show that
 * each run replaces what the run before it left. The last test turns this round: a read that
 * throws must leave the earlier result as it was.
 */
#include "fielddata/read_field_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "fielddata/field_test_util.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::FieldText;
using testing::ScratchFolder;

using PointValue = std::function<std::pair<double, double>(int, int)>;

// Full-grid point (i, j) of the coded fields: real part 1000 i + j, so a sampled value names
// the point it came from.
std::pair<double, double> Coded(int i, int j) {
  // The factor 1000 keeps the two indices apart while j stays below 1000: 3004 can only be point
  // (3, 4). With a zero imaginary part, Amplitude and Real part both give this same number.
  return {1000.0 * i + j, 0.0};
}

// Shared state for the tests, built anew by GoogleTest for each one. Input file, grid size and
// quantity go through Controls, while the transformation states are set directly on the Session,
// so a test has to prepare both before it reads.
class ReadFieldDataTest : public ::testing::Test {
 public:  // the case table of the hostile-input test reaches in through lambdas
  // Neither the input file nor the grid size is set here, so a test calls UseField or UseSample
  // before its first read. The lower cutoff box is left alone too, and tests of the normalised dB
  // transformation must fill it.
  void SetUp() override {
    // The values the main window leaves after loading, with normalisation off.
    controls.txtStepXY = "1";
    controls.txtContour = "0.1";
    controls.txtAzimuthal = "225";
    controls.txtElevation = "45";
    controls.txtHeightFactor = "10";
    SelectQuantity(3);
    session.StepX = 1;
    session.StepY = 1;
    session.Normalization = 0;
  }

  // Option3 Amplitude, Option4 Real part, Option5 Imaginary part, Option6 Intensity.
  void SelectQuantity(int option) {
    // At most one option ends up true. A number outside 3 to 6 clears them all, which is how the
    // refused-input test gets its case without a quantity.
    controls.Option3 = option == 3;
    controls.Option4 = option == 4;
    controls.Option5 = option == 5;
    controls.Option6 = option == 6;
  }

  // Writes an n x n field and sets the grid size box to the same n, so file and box agree. Calling
  // it again with the same name points the box at the same path, so a test that needs its earlier
  // file later must pass another name.
  void UseField(int n, const PointValue& value, const std::string& name = "f.ex") {
    controls.txtInputFileName = folder.Write(name, FieldText(n, value));
    controls.txtDataXY = std::to_string(n);
  }
  void UseSample(const std::string& name) {
    controls.txtInputFileName = std::string(QBEM_SAMPLES_DIR) + "/" + name;
    // The blank before the number is part of the test: the size must still be read as 61.
    controls.txtDataXY = " 61";
  }
  // Changes the fixture's own Session only. A test that makes a second Session has to set the two
  // states there itself.
  void SetTransformation(double normalization, double db) {
    session.Normalization = normalization;
    session.DBTransformation = db;
  }

  ScratchFolder folder;
  Session session;
  Controls controls;
};

TEST_F(ReadFieldDataTest, QuantitiesAndSettingsComeFromTheBoxes) {
  // 3 and 4 give a different result for each quantity: Amplitude 5, Real part 3, Imaginary part 4,
  // Intensity 9 + 16 = 25. With a single point, that value is both the maximum and the minimum.
  UseField(1, [](int, int) { return std::pair{3.0, 4.0}; });
  controls.txtAzimuthal = "200";
  controls.txtElevation = "30";
  controls.txtHeightFactor = "5";
  controls.txtContour = "0.5";
  controls.txtLowerCutoff = "-40";
  const struct {
    int option;
    double value;
  } cases[] = {{3, 5}, {4, 3}, {5, 4}, {6, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    SelectQuantity(c.option);
    ReadFieldData(session, controls);
    EXPECT_EQ(session.ZData(1, 1), c.value);
    EXPECT_EQ(session.ZMax, c.value);
    EXPECT_EQ(session.ZMin, c.value);
  }
  // From here on the Session holds the last case of the loop, Intensity, so the maximum behind the
  // level check below is 25.
  EXPECT_EQ(session.InputFileName, controls.txtInputFileName);
  EXPECT_EQ(session.DataX, 1);
  EXPECT_EQ(session.DataY, 1);
  EXPECT_EQ(session.Azimuthal, 200);
  EXPECT_EQ(session.Elevation, 30);
  EXPECT_EQ(session.HeightFactor, 5);
  EXPECT_EQ(session.ContourInterval, 0.5);
  EXPECT_EQ(session.LowerCutoff, -40);
  // A cutoff of -40 dB as an amplitude ratio: 10^(-40 / 20) = 0.01.
  EXPECT_EQ(session.LinearCutoff, 0.01);
  EXPECT_EQ(session.LevelTop, 50);  // 25 / 0.5
  // The full-size working arrays must not outlive the read; a finished run keeps the sampled data
  // and not the grids it was taken from.
  EXPECT_FALSE(session.FullData.allocated());
  EXPECT_FALSE(session.RealPart.allocated());
  EXPECT_FALSE(session.ImagPart.allocated());
}

// "Real part" at a phase is re cos phi - im sin phi of every point: at 0 the real parts themselves,
// at the quarter turns the other half of the pair exactly.
TEST_F(ReadFieldDataTest, RealPartAtAPhaseTurnsEachPairThroughTheCycle) {
  // Both parts are nonzero at each of the nine points and differ widely in size, so a swapped part
  // or a wrong sign shows. Point (2, 3) has 2000 - 3 = 1997 and 1 + 3 = 4.
  const auto field = [](int i, int j) { return std::pair{1000.0 * i - j, 0.5 * i + j}; };
  UseField(3, field);
  SelectQuantity(4);
  const struct {
    const char* name;
    double degrees;
    std::function<double(double, double)> expected;
  } cases[] = {
      {"0", 0, [](double re, double) { return re; }},
      {"360", 360, [](double re, double) { return re; }},
      {"90", 90, [](double, double im) { return -im; }},
      {"180", 180, [](double re, double) { return -re; }},
      {"-90", -90, [](double, double im) { return im; }},
      {"30", 30, [](double re, double im) { return re * std::cos(M_PI / 6) - im * std::sin(M_PI / 6); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadFieldData(session, controls, FieldView{c.degrees});
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        const auto [re, im] = field(i, j);
        const double expected = c.expected(re, im);
        // The comparison is exact on purpose. In floating point cos(M_PI / 2) is about 6e-17 and
        // not 0, which times a real part near 3000 would leave a trace in the result, so quarter
        // turns must not go through the plain cosine and sine.
        EXPECT_EQ(session.ZData(i, j), expected) << i << "," << j;
      }
    }
  }
  // The phase turns the real part only: the other quantities stay what they are.
  SelectQuantity(5);
  ReadFieldData(session, controls, FieldView{90});
  // The imaginary part of point (2, 3), 0.5 * 2 + 3 = 4, unchanged by the phase of 90.
  EXPECT_EQ(session.ZData(2, 3), 4);
}

// A frame at another phase derives the field from the phasor the read kept, to the same values,
// extremes and levels a read at that phase gives, with every transformation and step.
TEST_F(ReadFieldDataTest, APhaseDerivedFromTheKeptPhasorIsWhatAReadAtThatPhaseGives) {
  UseField(7, [](int i, int j) { return std::pair{std::cos(i * 0.7) * j, std::sin(j * 0.4) + 0.1 * i}; });
  SelectQuantity(4);
  controls.txtLowerCutoff = "30";
  const struct {
    const char* name;
    double normalization, db;
    const char* step;
  } cases[] = {{"plain", 0, 0, "1"}, {"normalised", 1, 0, "2"}, {"normalised dB", 1, 1, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetTransformation(c.normalization, c.db);
    controls.txtStepXY = c.step;
    for (double phase : {0.0, 30.0, 90.0, 200.0}) {
      SCOPED_TRACE(phase);
      // A new Session for each phase, so that no derivation starts from the result of an earlier
      // one.
      Session derived;
      derived.Normalization = c.normalization;
      derived.DBTransformation = c.db;
      // The first read is at 10 degrees, a phase that the loop never asks for. If DeriveAtPhase
      // left the values as they were, the comparison below would fail at every phase.
      ReadFieldData(derived, controls, FieldView{10}, nullptr, /*keep_phasor=*/true);
      ASSERT_TRUE(derived.PhasorRe.allocated());
      ASSERT_TRUE(DeriveAtPhase(derived, controls, FieldView{phase}));
      ReadFieldData(session, controls, FieldView{phase});
      EXPECT_FALSE(session.PhasorRe.allocated());
      // The direct read keeps no phasor, so the kept one is dropped before the two states are
      // compared.
      derived.PhasorRe.Release();
      derived.PhasorIm.Release();
      // The casts limit the comparison to the SampledField part of each Session; what Session adds
      // to it is not compared.
      EXPECT_TRUE(static_cast<const SampledField&>(derived) == static_cast<const SampledField&>(session));
    }
  }
  // Without a kept phasor, or for another quantity, there is nothing to derive from.
  EXPECT_FALSE(DeriveAtPhase(session, controls, FieldView{45}));
  SelectQuantity(3);
  Session amplitude;
  // Asking to keep the phasor has no effect for Amplitude: nothing is stored.
  ReadFieldData(amplitude, controls, FieldView{}, nullptr, true);
  EXPECT_FALSE(amplitude.PhasorRe.allocated());
}

TEST_F(ReadFieldDataTest, PlotRangeIsTheRoundedHalfWidthPlusThree) {
  const struct {
    int n;
    int plot_max;
  } cases[] = {{1, 3}, {51, 29}, {53, 29}, {64, 35}, {100, 53}, {101, 53}};
  // Half the grid size is rounded half to even before 3 is added: 51 gives 25.5, then 26, then 29;
  // 53 gives 26.5, then 26, and so 29 again; 101 gives 50.5, then 50, then 53. Sizes 51 and 53
  // together tell this rule from rounding halves up, which would give 30 for 53.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    UseField(c.n, Coded);
    ReadFieldData(session, controls);
    EXPECT_EQ(session.PlotMax, c.plot_max);
    EXPECT_EQ(session.PlotMin, -c.plot_max);
    EXPECT_EQ(session.AxisMaxText, std::to_string(c.plot_max));
    EXPECT_EQ(session.AxisMinText, "-" + std::to_string(c.plot_max));
    EXPECT_EQ(session.ScaledMaxText, NumberToText(c.plot_max / 0.714));
    EXPECT_EQ(session.ScaledMinText, NumberToText(-c.plot_max / 0.714));
  }
  // A literal for the last case, 53 / 0.714, so that the number of digits is fixed here and does
  // not rest on NumberToText being compared with itself.
  EXPECT_EQ(session.ScaledMaxText, "74.2296918767507");
}

TEST_F(ReadFieldDataTest, SamplingTakesEveryStepthPointAndRoundsRowsHalfToEven) {
  const struct {
    const char* step;
    int step_x;
    double step_y;
    int points_x, points_y;
    double end_x, end_y;
  } cases[] = {
      {"1", 1, 1, 101, 101, 100, 100},   {"2", 2, 2, 51, 51, 100, 100},    {"3", 3, 3, 34, 34, 99, 99},
      {"2.5", 2, 2.5, 51, 41, 100, 100}, {"3.5", 4, 3.5, 26, 29, 100, 98}, {"200", 200, 200, 1, 1, 0, 0},
  };
  SelectQuantity(4);
  // On 101 points an axis has floor(100 / step) + 1 samples. The step along i is first rounded
  // half to even, while the step along j stays fractional: 3.5 becomes 4 for 26 columns, but gives
  // floor(28.57) + 1 = 29 rows, the last at 28 * 3.5 = 98. A step wider than the grid leaves the
  // first point alone.
  UseField(101, Coded);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    controls.txtStepXY = c.step;
    ReadFieldData(session, controls);
    EXPECT_EQ(session.StepX, c.step_x);
    EXPECT_EQ(session.StepY, c.step_y);
    // The counts are asserted and not just expected because the loops below use them as array
    // bounds.
    ASSERT_EQ(session.PointsX, c.points_x);
    ASSERT_EQ(session.PointsY, c.points_y);
    EXPECT_EQ(session.EndX, c.end_x);
    EXPECT_EQ(session.EndY, c.end_y);
    for (int i = 1; i <= c.points_x; ++i) {
      for (int j = 1; j <= c.points_y; ++j) {
        // Only the row needs rounding, as step_x is whole. At step 3.5, row 2 falls on 4.5 and
        // reads 4, while row 4 falls on 11.5 and reads 12.
        const double sample_i = c.step_x * (i - 1) + 1, sample_j = RoundHalfEven(c.step_y * (j - 1) + 1);
        ASSERT_EQ(session.ZData(i, j), 1000 * sample_i + sample_j) << i << "," << j;
      }
      EXPECT_EQ(session.GridX(i), (i - 1) * c.step_x);
    }
    for (int j = 1; j <= c.points_y; ++j) EXPECT_EQ(session.GridY(j), (j - 1) * c.step_y);
  }
  // Step 2.5: rows 1, 3.5, 6, 8.5 are read as rows 1, 4, 6, 8.
  controls.txtStepXY = "2.5";
  ReadFieldData(session, controls);
  // Column 1 + 2 = 3, and row 3.5 rounded to 4.
  EXPECT_EQ(session.ZData(2, 2), 3004);
  EXPECT_EQ(session.ZData(2, 4), 3008);
  // The coordinate is the unrounded offset 3 * 2.5 = 7.5, although the value beside it was read
  // from row 8, whose own offset is 7.
  EXPECT_EQ(session.GridY(4), 7.5);
}

TEST_F(ReadFieldDataTest, MaxIndicesAreSampledIndicesOfTheFirstLargestValue) {
  SelectQuantity(4);
  controls.txtStepXY = "2";
  // With step 2, full-grid index 5 is sample (5 - 1) / 2 + 1 = 3 and index 7 is sample 4, so
  // reporting file indices here would fail.
  UseField(9, [](int i, int j) { return std::pair{i == 5 && j == 7 ? 8.0 : 1.0, 0.0}; });
  ReadFieldData(session, controls);
  EXPECT_EQ(session.MaxI, 3);
  EXPECT_EQ(session.MaxJ, 4);

  // Equal maxima at sampled (2, 3) and (3, 1): the smaller i wins, whatever j.
  UseField(9, [](int i, int j) {
    return std::pair{(i == 3 && j == 5) || (i == 5 && j == 1) ? 8.0 : 1.0, 0.0};
  });
  ReadFieldData(session, controls);
  EXPECT_EQ(session.MaxI, 2);
  EXPECT_EQ(session.MaxJ, 3);

  // A grid wide enough to be searched in runs of columns on several threads: of equal maxima far
  // apart the first in scan order still wins, the later runs' maxima and minima included.
  controls.txtStepXY = "1";
  UseField(301, [](int i, int j) {
    // The first peak has the largest j and the next one sits in the very next column with a small
    // j, so choosing by j, or by whichever run finishes first, gives a wrong index. The minimum
    // lies near the far end, at i = 299, so the last columns must count as well.
    const bool peak = (i == 40 && j == 290) || (i == 41 && j == 2) || (i == 280 && j == 1);
    return std::pair{peak ? 8.0 : (i == 299 && j == 150 ? -3.0 : 1.0), 0.0};
  });
  ReadFieldData(session, controls);
  EXPECT_EQ(session.MaxI, 40);
  EXPECT_EQ(session.MaxJ, 290);
  EXPECT_EQ(session.ZMin, -3);

  // Values all far below -1E9 still have their own maximum and indices.
  UseField(3, [](int i, int j) { return std::pair{-1e12 * (i + j), 0.0}; });
  ReadFieldData(session, controls);
  EXPECT_EQ(session.ZMax, -2e12);
  EXPECT_EQ(session.ZMin, -6e12);
  EXPECT_EQ(session.MaxI, 1);
  EXPECT_EQ(session.MaxJ, 1);
}

TEST_F(ReadFieldDataTest, TransformationsByNormalisationAndDb) {
  // Real parts, in scan order: 1, 0.1, 0.001, 0, -1, 0.5, 2, 0.2, 0.01.
  const double values[] = {1, 0.1, 0.001, 0, -1, 0.5, 2, 0.2, 0.01};
  SelectQuantity(4);
  UseField(3, [&](int i, int j) { return std::pair{values[(i - 1) * 3 + (j - 1)], 0.0}; });
  controls.txtLowerCutoff = "40";
  controls.txtContour = "10";
  // Turns a position in the list back into grid indices, the inverse of the formula in the field
  // above: k = 6, the value 2, is point (3, 1).
  const auto z = [&](int k) { return session.ZData(k / 3 + 1, k % 3 + 1); };

  SetTransformation(0, 1);  // dB: 20 log10, clipped at -40
  ReadFieldData(session, controls);
  const double db[] = {
      0, -20, -40, -40, -40, 20 * std::log10(0.5), 20 * std::log10(2.0), 20 * std::log10(0.2), -40};
  // 0.001 would be -60 dB and is raised to -40. Zero and the negative value have no logarithm and
  // get the cutoff too.
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(z(k), db[k]) << k;
  EXPECT_DOUBLE_EQ(session.ZMax, 20 * std::log10(2.0));
  EXPECT_EQ(session.ZMin, -40);
  // Levels are counted in intervals of 10 dB. The maximum 6.02 / 10 = 0.602 must give 0, so the
  // top level is not rounded to the nearest whole number.
  EXPECT_EQ(session.LevelTop, 0);
  EXPECT_EQ(session.LevelBottom, -4);

  SetTransformation(1, 1);  // normalised dB: 0 at the maximum, -1 at the cutoff
  ReadFieldData(session, controls);
  const double normalised_db[] = {20 * std::log10(0.5) / 40,
                                  20 * std::log10(0.05) / 40,
                                  -1,
                                  -1,
                                  -1,
                                  20 * std::log10(0.25) / 40,
                                  0,
                                  -0.5,
                                  -1};
  // Each value is divided by the maximum 2, converted to dB and divided by the cutoff 40: 0.2
  // becomes 0.1, then -20 dB, then -0.5. The last value, 0.01, becomes 0.005 or about -46 dB, and
  // stops at -1.
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(z(k), normalised_db[k]) << k;
  EXPECT_EQ(session.ZMax, 0);
  // The extremes stay in dB although the data now runs from -1 to 0. The levels follow from them:
  // -40 / 10 = -4.
  EXPECT_EQ(session.ZMin, -40);
  EXPECT_EQ(session.LevelTop, 0);
  EXPECT_EQ(session.LevelBottom, -4);

  SetTransformation(1, 0);  // divided by the maximum, extremes searched again
  controls.txtContour = "0.1";
  ReadFieldData(session, controls);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(z(k), values[k] / 2) << k;
  EXPECT_EQ(session.ZMax, 1);
  EXPECT_EQ(session.ZMin, -0.5);
  EXPECT_EQ(session.MaxI, 3);
  EXPECT_EQ(session.MaxJ, 1);
  // The levels use the extremes after the division: 1 / 0.1 = 10 and -0.5 / 0.1 = -5.
  EXPECT_EQ(session.LevelTop, 10);
  EXPECT_EQ(session.LevelBottom, -5);

  for (const auto& [normalization, db_state] : {std::pair{0.0, 0.0}, {2.0, 1.0}, {1.0, -1.0}}) {
    // Makes one distinct label from the pair: 0, 21 and 9.
    SCOPED_TRACE(normalization * 10 + db_state);
    SetTransformation(normalization, db_state);  // none, or a pair that is not 0/1: data as read
    ReadFieldData(session, controls);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(z(k), values[k]) << k;
    EXPECT_EQ(session.ZMax, 2);
    EXPECT_EQ(session.LevelTop, 20);
  }
  SetTransformation(0, 1);
  session.DBTransformation.clear();  // an empty dB state reads 0
  ReadFieldData(session, controls);
  // A dB state still taken as 1 would give 20 log10(2), about 6.02, here.
  EXPECT_EQ(session.ZMax, 2);
}

TEST_F(ReadFieldDataTest, GridIsSizedFromTheBoxThatFillsIt) {
  // The change handler of "Data X,Y" may have left another size in the Session (a parameter file
  // Open, a box edited from code): the arrays must still hold every point this run reads.
  session.DataX = 3;
  session.DataY = 3;
  UseSample("te11.ey");
  ReadFieldData(session, controls);
  EXPECT_EQ(session.DataX, 61);
  // The upper bound is the largest valid index, equal to the grid size, as the points are counted
  // from 1.
  EXPECT_EQ(session.ZData.upper_i(), 61u);
  EXPECT_EQ(session.ZData.upper_j(), 61u);
  EXPECT_EQ(session.GridX.upper(), 61u);
  EXPECT_EQ(session.PointsX, 61);
  EXPECT_EQ(session.PointsY, 61);
  EXPECT_EQ(session.EndX, 60);
}

TEST_F(ReadFieldDataTest, WaveguideSamplesPeakWhereTheModeDoes) {
  // TE11: Ey peaks on the axis, and the corners lie outside the wall, below any cutoff.
  UseSample("te11.ey");
  SetTransformation(1, 1);
  controls.txtLowerCutoff = "40";
  ReadFieldData(session, controls);
  // The middle of 61 points, (61 + 1) / 2 = 31, is the axis of the guide.
  EXPECT_EQ(session.MaxI, 31);
  EXPECT_EQ(session.MaxJ, 31);
  EXPECT_EQ(session.ZData(31, 31), 0);
  EXPECT_EQ(session.ZData(1, 1), -1);
  EXPECT_EQ(session.ZData(61, 61), -1);
  EXPECT_GT(session.ZData(31, 1), -1);  // on the wall across the field lines Ey is not 0

  controls.txtStepXY = "2";
  ReadFieldData(session, controls);
  // Full-grid index 31 at step 2 is sample (31 - 1) / 2 + 1 = 16.
  EXPECT_EQ(session.MaxI, 16);
  EXPECT_EQ(session.MaxJ, 16);

  // TM01: Ez is largest on the axis and vanishes on the wall; Intensity is the square of Amplitude.
  UseSample("tm01.ez");
  controls.txtStepXY = "1";
  SetTransformation(0, 0);
  ReadFieldData(session, controls);
  const double amplitude = session.ZMax;
  EXPECT_EQ(session.MaxI, 31);
  EXPECT_EQ(session.MaxJ, 31);
  // Point (1, 31) is on the wall, where the sample need not be an exact zero, so it is measured
  // against the peak.
  EXPECT_LT(session.ZData(1, 31), 1e-6 * amplitude);
  SelectQuantity(6);
  ReadFieldData(session, controls);
  EXPECT_NEAR(session.ZMax, amplitude * amplitude, 1e-6 * amplitude * amplitude);

  // A second run with the same settings leaves the same state.
  const std::vector<double> first(session.ZData.data(), session.ZData.data() + 62 * 62);
  const double z_max = session.ZMax, level_bottom = session.LevelBottom;
  ReadFieldData(session, controls);
  // Storage starts at index 0, so an upper index of 61 means 62 entries along a side.
  EXPECT_EQ(std::vector<double>(session.ZData.data(), session.ZData.data() + 62 * 62), first);
  EXPECT_EQ(session.ZMax, z_max);
  EXPECT_EQ(session.LevelBottom, level_bottom);
}

// What a failed run must leave as the last good run left it.
struct Snapshot {
  std::string input_file_name;
  // All scalar results as doubles in one list, so that a single comparison covers them. A value
  // added to the Session is guarded only once it is listed in Take.
  std::vector<double> numbers;
  std::vector<double> z_data, grid_x, grid_y;
  std::vector<std::string> texts;
  bool operator==(const Snapshot&) const = default;
};

// Copies the results out of the Session, so a later read cannot alter the snapshot. Normalization
// and DBTransformation are left out: the test sets them itself for each case, and including them
// would make unequal states out of untouched results.
Snapshot Take(const Session& s) {
  Snapshot shot;
  shot.input_file_name = s.InputFileName;
  shot.numbers = {s.DataX,
                  s.DataY,
                  static_cast<double>(s.StepX),
                  s.StepY,
                  s.LowerCutoff,
                  s.Azimuthal,
                  s.Elevation,
                  s.HeightFactor,
                  s.ContourInterval,
                  s.PointsX,
                  static_cast<double>(s.PointsY),
                  s.EndX,
                  s.EndY,
                  s.ZMax,
                  s.ZMin,
                  s.MaxI,
                  s.MaxJ,
                  s.LevelTop,
                  s.LevelBottom,
                  s.LinearCutoff,
                  s.PlotMin,
                  static_cast<double>(s.PlotMax),
                  static_cast<double>(s.ZData.upper_i())};
  // Counts whole stored rows by the stride, index 0 and any unused cells included, so a stray
  // write outside the sampled points is noticed as well.
  const auto cells = (s.ZData.upper_i() + 1) * s.ZData.stride();
  shot.z_data.assign(s.ZData.data(), s.ZData.data() + cells);
  shot.grid_x.assign(s.GridX.data(), s.GridX.data() + s.GridX.upper() + 1);
  shot.grid_y.assign(s.GridY.data(), s.GridY.data() + s.GridY.upper() + 1);
  shot.texts = {s.AxisMinText, s.AxisMaxText, s.ScaledMinText, s.ScaledMaxText};
  return shot;
}

TEST_F(ReadFieldDataTest, HostileInputIsRefusedAndLeavesTheLastGoodRun) {
  using Setup = std::function<void(ReadFieldDataTest&)>;
  const auto box = [](std::string Controls::*field, std::string text) -> Setup {
    // Captures by value, because the returned function runs long after this call has ended. The
    // member pointer lets one helper serve every text box.
    return [field, text](ReadFieldDataTest& t) { t.controls.*field = text; };
  };
  const auto file = [](std::string text) -> Setup {
    // Leaves the grid size box at the 5 of the good run, which is why the bad files start with
    // 5,5.
    return [text](ReadFieldDataTest& t) { t.controls.txtInputFileName = t.folder.Write("bad.ex", text); };
  };
  const auto field = [](int n, PointValue value, int option = 3) -> Setup {
    return [n, value, option](ReadFieldDataTest& t) {
      // Written under its own name so that f.ex stays intact: the cases that change only a box
      // still read the good field from it.
      t.UseField(n, value, "bad.ex");
      t.SelectQuantity(option);
    };
  };
  const auto with = [](Setup a, Setup b) -> Setup {
    // Runs b after a, so where both set the same thing, b wins.
    return [a, b](ReadFieldDataTest& t) {
      a(t);
      b(t);
    };
  };
  const auto transformation = [](double normalization, double db) -> Setup {
    return [normalization, db](ReadFieldDataTest& t) { t.SetTransformation(normalization, db); };
  };
  const auto zeros = [](int, int) { return std::pair{0.0, 0.0}; };
  // The largest real part is -2, at (1, 1), so the dB conversion has no positive maximum. The case
  // selects Real part because the Amplitude of the same field would be positive.
  const auto negative = [](int i, int j) { return std::pair{-1.0 * (i + j), 0.0}; };

  const struct Case {
    const char* name;
    Setup setup;
    // A part of the message that must occur in it, not the whole text.
    std::string fragment;
  } cases[] = {
      {"missing file", box(&Controls::txtInputFileName, "/nonexistent/te11.ex"),
       "Cannot open the field data file \"/nonexistent/te11.ex\": No such file or directory"},
      {"folder", [](ReadFieldDataTest& t) { t.controls.txtInputFileName = t.folder.PathOf(""); },
       "is a folder"},
      {"too few pairs", file("5,5\r\n1,0\r\n2,0\r\n3,0\r\n4,0\r\n5,0\r\n6,0\r\n7,0\r\n"),
       "holds only 7 value pairs after its two header items, but a grid of 5 x 5 points (\"Data X,Y\") needs "
       "25"},
      {"not a number", file("5,5\r\n1,0\r\n1,0\r\nabc,0\r\n"), "line 4, item 1: \"abc\" is not a number"},
      {"nan", file("5,5\n1,nan\n"), "line 2, item 2: \"nan\" is not a finite number"},
      {"overflow", file("5,5\n1,0\n1e999,0\n"), "line 3, item 1: \"1e999\" is too large"},
      {"grid size 0", box(&Controls::txtDataXY, "0"),
       "\"Data X,Y\" is \"0\": the grid size must be a whole number"},
      {"grid size empty", box(&Controls::txtDataXY, ""), "\"Data X,Y\" is \"\": the grid size must"},
      {"grid size fraction", box(&Controls::txtDataXY, "4.5"), "from 1 to 32767"},
      {"grid size negative", box(&Controls::txtDataXY, "-5"), "from 1 to 32767"},
      {"grid size too large", box(&Controls::txtDataXY, "40000"), "from 1 to 32767"},
      {"grid size infinite", box(&Controls::txtDataXY, "1E999"), "from 1 to 32767"},
      {"grid larger than the file", box(&Controls::txtDataXY, "30000"), "needs 900000000"},
      {"step 0", box(&Controls::txtStepXY, "0"),
       "\"Step X,Y\" is \"0\": the sampling step must be a number of at least 1"},
      {"step 0.5 rounds to 0", box(&Controls::txtStepXY, "0.5"),
       "the sampling step must be a number of at least 1"},
      {"step 0.7", box(&Controls::txtStepXY, "0.7"), "the sampling step must be a number of at least 1"},
      {"step negative", box(&Controls::txtStepXY, "-2"), "the sampling step must be a number of at least 1"},
      {"step beyond int16", box(&Controls::txtStepXY, "40000"), "the sampling step must be at most 32767"},
      {"step infinite", box(&Controls::txtStepXY, "1e999"), "the sampling step must be at most 32767"},
      {"interval 0", box(&Controls::txtContour, "0"),
       "\"Contour Interval (Lin/db)\" is \"0\": the contour interval must not be 0"},
      {"interval empty", box(&Controls::txtContour, ""), "the contour interval must not be 0"},
      {"interval infinite", box(&Controls::txtContour, "1E999"),
       "\"Contour Interval (Lin/db)\" is \"1E999\": the value is beyond the range of numbers"},
      {"height factor infinite", box(&Controls::txtHeightFactor, "1E999"),
       "\"Height Factor\" is \"1E999\": the value is beyond"},
      {"azimuth infinite", box(&Controls::txtAzimuthal, "-1e999"), "\"Azimuthal (deg)\" is \"-1e999\""},
      {"elevation infinite", box(&Controls::txtElevation, "1E999"), "\"Elevation (deg)\" is \"1E999\""},
      {"cutoff infinite", box(&Controls::txtLowerCutoff, "1E999"), "\"Lower Cutoff (-db)\" is \"1E999\""},
      {"no quantity", [](ReadFieldDataTest& t) { t.SelectQuantity(0); },
       "No quantity is selected in the frame \"View\""},
      {"normalising zeros", with(field(5, zeros), transformation(1, 0)),
       "Cannot normalise the Amplitude of field data file \""},
      {"normalised dB of zeros",
       with(field(5, zeros), with(transformation(1, 1), box(&Controls::txtLowerCutoff, "40"))),
       "its largest value is 0"},
      {"dB of negative values", with(field(5, negative, 4), transformation(0, 1)),
       "Cannot convert the Real part of field data file"},
      {"dB of zeros", with(field(5, zeros), transformation(0, 1)),
       "to dB: its largest value is 0, and dB needs a value above 0"},
      {"normalised dB without cutoff", transformation(1, 1),
       "\"Lower Cutoff (-db)\" is \"\": the normalised dB transformation needs a lower cutoff other than 0"},
      {"cutoff beyond the range", with(transformation(0, 1), box(&Controls::txtLowerCutoff, "7000")),
       "\"Lower Cutoff (-db)\" is \"7000\": the lower cutoff lies beyond the range of numbers"},
      {"intensity overflow",
       field(
           5,
           [](int i, int) {
             return std::pair{i == 2 ? 1e200 : 1.0, 0.0};
           },
           6),
       "line 7, item 1: \"1E+200\" and its imaginary part give an Intensity beyond the range of numbers"},
      {"normalisation overflow",
       with(field(
                5,
                [](int i, int) {
                  // The only positive value, 1e-310, is the maximum, so normalising is allowed to
                  // begin; then -1e10 / 1e-310 = -1e320 leaves the range of a double.
                  return std::pair{i == 1 ? 1e-310 : -1e10, 0.0};
                },
                4),
            transformation(1, 0)),
       "Normalising the Real part of field data file"},
      {"levels overflow",
       with(field(5,
                  [](int, int) {
                    // An interval of 1e-320 is tiny but not 0, so it passes the check for zero,
                    // and the failure comes from the level count 1e10 / 1e-320 = 1e330.
                    return std::pair{1e10, 0.0};
                  }),
            box(&Controls::txtContour, "1e-320")),
       "the number of contour levels is beyond the range of numbers"},
  };

  UseField(5, [](int i, int j) { return std::pair{1.0 * i, 1.0 * j}; });
  controls.txtStepXY = "2";
  // Kept as a copy so that each case changes the good settings and not what the case before it
  // left behind.
  const Controls good_controls = controls;
  ReadFieldData(session, controls);
  const Snapshot good = Take(session);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controls = good_controls;
    // The transformation states live in the Session and are not restored with the boxes. This must
    // come before the setup, which may set them again.
    SetTransformation(0, 0);
    c.setup(*this);
    try {
      ReadFieldData(session, controls);
      // Reached only when the read did not throw. An exception of a type other than Error is not
      // caught here and fails the test.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_TRUE(Contains(e.what(), c.fragment));
    }
    // The good read is not repeated between cases, so the Session must survive the whole series.
    // Once one case changes it, the cases after it fail here too, and the first failing name is
    // the one to look at.
    EXPECT_TRUE(Take(session) == good);
  }
}

}  // namespace
}  // namespace qbem
