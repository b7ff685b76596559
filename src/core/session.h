#pragma once
// Session: the one record of a run. The application owns exactly one and hands it by reference to
// every procedure; it is never reset, so every field keeps what the last procedure left in it.
// Fields keep their given names. Working values that only one procedure reads live as locals of
// that procedure (which keeps the visibility test re-entrant); what crosses procedures is here.

#include <cstdint>
#include <string>

#include "core/grid.h"
#include "core/number.h"
#include "core/view_transform.h"

namespace qbem {

struct Session : ViewState {
  // --- settings mirrored from the main window --------------------------------------------------
  std::string InputFileName;      // path of the field data file
  std::string OutputFileName;     // output stem, without extension
  std::string ParameterFileName;  // path of the parameter file
  std::string SubName;            // sub name added to the output stem
  std::string HiddenLine;         // the state of chkHiddenLine as text (parameter file only)
  std::string LegendX, LegendY;   // legend texts as typed (parameter file only)
  Number DataX, DataY;            // grid points along i and j; both from the one box txtDataXY
  int16_t StepX = 0;              // sampling step along i: txtStepXY rounded half to even
  Number StepY;                   // sampling step along j: txtStepXY as entered
  Number Normalization;           // 0 or 1: divide the data by their maximum
  Number DBTransformation;        // 0 or 1: convert the data to dB
  Number ContourInterval;         // contour interval, in the displayed unit (dB when converted)
  Number LowerCutoff;             // lower cutoff in dB; its sign is ignored
  Number HeightFactor;            // vertical exaggeration of the 3D view
  Number SavedHeightFactor;       // HeightFactor as the user set it, while Overview changes it
  Number Azimuthal;               // view azimuth, degrees
  Number Elevation;               // view elevation, degrees
  Number ReducedRateX, ReducedRateY, RealValueY;  // GraphP scale per point, real value at 0
  double RealValueX = 0;                          // (kept only for the parameter file)

  // --- grid (allocated by ReadFieldData at the start of every Overview) --------------------------
  Grid1D<double> GridX;        // plot coordinate of sampled column i: (i-1)*StepX + OriginX
  Grid1D<double> GridY;        // plot coordinate of sampled row j: (j-1)*StepY + OriginY
  Grid2D<double> ZData;        // transformed value of sampled point (i, j)
  Grid2D<double> FullData;     // the selected quantity on the full grid (ReadFieldData only)
  Grid2D<double> RealPart;     // real parts, Amplitude and Intensity only (ReadFieldData only)
  Grid2D<float> ImagPart;      // imaginary parts as float32, likewise
  Grid2D<double> VisibilityTable;  // 1 visible, -1 hidden, per sampled point (ComputeVisibility)

  // --- results of the field data (ReadFieldData) ---------------------------------------------------
  Number PointsX;              // sampled columns: Int((DataX-1)/StepX)+1
  int16_t PointsY = 0;         // sampled rows: Int((DataY-1)/StepY)+1
  Number OriginX, OriginY;     // plot coordinate of the first sampled column/row; always 0
  Number EndX, EndY;           // GridX(PointsX), GridY(PointsY)
  Number ZMax;                 // largest ZData; dB of the maximum in dB mode (0 when normalised)
  Number ZMin;                 // smallest ZData; dB of the cutoff in dB mode
  Number MaxI, MaxJ;           // sampled indices of the first largest value, before transformation
  double LevelTop = 0;         // Int(ZMax / ContourInterval)
  Number LevelBottom;          // Int(ZMin / ContourInterval)
  double LinearCutoff = 0;     // 10^-(|LowerCutoff|/20)
  Number PlotMin;              // lower bound of the plot range, -PlotMax
  int16_t PlotMax = 0;         // upper bound of the plot range
  std::string AxisMinText, AxisMaxText;      // PlotMin, PlotMax without a leading blank
  std::string ScaledMinText, ScaledMaxText;  // PlotMin/0.714, PlotMax/0.714 likewise

  // --- command and export state (Overview) ---------------------------------------------------------
  Number RemainderX;           // (DataX-1) Mod StepX
  int16_t RemainderY = 0;      // (DataY-1) Mod StepY
  Number BisectionSteps;       // rounds of bisection at a visibility change; always 1
  int16_t FigureNumber = 0;    // picture the drawing routines draw into (1..6)
  Number ContourStep;          // contour interval for the current figure
  std::string XYFilePath;      // XY data file being written
  std::string PlotParamFilePath;  // GraphP parameter file to write
  std::string AxisRangeLine;   // first header line of the XY data file
  std::string LegendXLine, LegendYLine;  // legends with full-width characters narrowed
  Number LineCount;            // lines written to the open XY data file after its header
  std::string FieldReadKey;    // the file (size, time) and reading settings of the field held now

  // --- view transformation (ProjectGrid): ViewState, core/view_transform.h ---------------------

  // --- loop counters shared by the grid loops ------------------------------------------------------
  Number IndexI;   // sampled column; also the character position in Find File Name's scan
  Number IndexJ;   // sampled row
  Number SampleI;  // full-grid column in ReadFieldData; bisection round; contour cell side
  Number SampleJ;  // full-grid row in ReadFieldData

  // --- file names (Find File Name / Make File Name) -----------------------------------------------
  std::string BaseFileName;  // the output stem that Find File Name leaves
  std::string BaseFolder;    // folder of the parameter file last opened: relative box paths start there
};

}  // namespace qbem
