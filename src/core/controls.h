#pragma once
// The values of the main window's controls that the commands read when they run: the texts of the
// boxes, the states of the check boxes (0 unchecked, 1 checked; a parameter file may restore other
// values) and whether each option button is selected. Plain data, no handling: the main window
// model (mainwindow/) owns one, runs the change and click handling, and the Qt view mirrors it.

#include <iosfwd>
#include <string>

namespace qbem {

struct Controls {
  // Frame2 "EM Data  and Parameter Files"
  std::string txtInputFileName;      // path of the field data file
  std::string txtOutputFileName;     // output stem
  std::string txtParameterFileName;  // parameter file that Save writes
  std::string txtSubName;            // sub name for Make File Name
  // Frame5 "Data /Step Numbers"
  std::string txtDataXY;  // grid points per side
  std::string txtStepXY;  // sampling step
  // Frame7 "Data Transformation"
  int chkNormalization = 0;
  int chkDBTransformation = 0;
  std::string txtLowerCutoff;
  // Frame6 "View": Amplitude, Real part, Imaginary part, Intensity
  bool Option3 = true, Option4 = false, Option5 = false, Option6 = false;
  // Frame8 "Dimension": 3D View, 2D Contour
  bool Option7 = true, Option8 = false;
  // Frame1 "Drawing": 1 Figure, 2 Figures, 6 Figures
  bool Option9 = false, Option1 = true, Option2 = false;
  // Frame10 "GP File Output": Write
  int Check10 = 0;
  // Frame3 "View Parameters"
  std::string txtAzimuthal, txtElevation, txtHeightFactor, txtContour;
  int chkHiddenLine = 0;
  // Frame4 "2D Contour for GP"
  std::string txtLegendY, txtLegendX;
  std::string txtReducedRateY, txtReducedRateX, txtRealValueY, txtRealValueX;

  friend bool operator==(const Controls&, const Controls&) = default;
};

// The figure mode of a run: frame "Drawing" with its options "1 Figure" (Option9), "2 Figures"
// (Option1) and "6 Figures" (Option2), tested in that order, so a parameter file that selects more
// than one gets the first. This is the only place that reads the three options for a run.
enum class FigureMode { kNone, kOne, kTwo, kSix };
std::ostream& operator<<(std::ostream& os, FigureMode mode);

inline FigureMode SelectedFigureMode(const Controls& c) {
  if (c.Option9) return FigureMode::kOne;
  if (c.Option1) return FigureMode::kTwo;
  if (c.Option2) return FigureMode::kSix;
  return FigureMode::kNone;
}

}  // namespace qbem
