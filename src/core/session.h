#pragma once
// Session: the one record of a run. The application owns exactly one and hands it by reference to
// every procedure; it is never reset, so every field keeps what the last procedure left in it.
// Fields keep their given names and are reached as session.Name; they are grouped by who writes
// them, so a procedure that only reads a group can take it as a const reference, and a test can
// compare a group before and after with ==:
//
//   SessionSettings  the main window's change and click handlers, parameter file Open, New and
//                    Find File Name; ReadFieldData copies the boxes in again; Overview changes
//                    HeightFactor for its wireframes and restores it
//   SampledField     ReadFieldData: the grid arrays, the extremes, levels and plot range
//   ViewState        ProjectGrid (and ComputeVisibility for its table): core/view_transform.h
//   ExportState      the Overview command and the drawing routines: remainders, the figure being
//                    drawn, the export paths and the line count
//   LoopCounters     the counters the procedures once shared
//
// Some given fields are written and then read by no other procedure; they stay so that every
// given name keeps its meaning, and the tests read them:
//   - FullData, RealPart, ImagPart: ReadFieldData works on arrays of its own and leaves these
//     released (unallocated);
//   - ProjectedX, ProjectedY: only the plain wireframe reads them; the Overview releases them
//     (beyond 64 MB) before a wireframe with Hidden Line, which draws from the grid and
//     VisibilityTable;
//   - LinearCutoff and PlotMax: ReadFieldData's own intermediate values (the texts made from
//     PlotMax are what others read);
//   - SinAzimuth .. CosElevation: ProjectGrid fills the matrix from them at once;
//   - RemainderX, RemainderY: set by every Overview, read by no drawing routine;
//   - AxisRangeLine: the Overview writes it into the XY data file right after setting it;
//   - IndexI is left by Find File Name at the end of its scan; IndexJ, SampleI and SampleJ are never
//     written: every grid loop counts in a local of its own, which keeps the visibility test free
//     to run on several threads.

#include <cstdint>
#include <string>

#include "core/grid.h"
#include "core/number.h"
#include "core/view_transform.h"

namespace qbem {

// --- settings --------------------------------------------------------------------------------
struct SessionSettings {
  // mirrored from the main window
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
  std::string LegendXLine, LegendYLine;           // legends with full-width characters narrowed
  // file names (Find File Name, Make File Name, Open)
  std::string BaseFileName;  // the output stem that Find File Name leaves
  std::string BaseFolder;    // folder of the parameter file last opened: relative box paths start there

  friend bool operator==(const SessionSettings&, const SessionSettings&) = default;
};

// --- the sampled field (ReadFieldData, at the start of every Overview) ------------------------
struct SampledField {
  Grid1D<double> GridX;     // plot coordinate of sampled column i: (i-1)*StepX + OriginX
  Grid1D<double> GridY;     // plot coordinate of sampled row j: (j-1)*StepY + OriginY
  Grid2D<double> ZData;     // transformed value of sampled point (i, j)
  Grid2D<double> FullData;  // the selected quantity on the full grid (left released)
  Grid2D<double> RealPart;  // real parts (left released)
  Grid2D<float> ImagPart;   // imaginary parts as float32 (left released)
  // The sampled phasor of the last "Real part" read by a run that keeps its field (a frame of the
  // viewer): re and im of every sampled point, so that a frame at another phase derives ZData
  // again without reading the file. Released by every other read.
  Grid2D<double> PhasorRe, PhasorIm;
  // ZData holds the phase angle arg(E) in degrees, not a number at the masked points (core/phase.h),
  // in place of the quantity of the frame "View"; never normalised nor in dB.
  bool PhaseAngle = false;
  // extremes, levels and plot range
  Number PointsX;                        // sampled columns: Int((DataX-1)/StepX)+1
  int16_t PointsY = 0;                   // sampled rows: Int((DataY-1)/StepY)+1
  Number OriginX, OriginY;               // plot coordinate of the first sampled column/row; always 0
  Number EndX, EndY;                     // GridX(PointsX), GridY(PointsY)
  Number ZMax;                           // largest ZData; dB of the maximum in dB mode (0 when normalised)
  Number ZMin;                           // smallest ZData; dB of the cutoff in dB mode
  Number MaxI, MaxJ;                     // sampled indices of the first largest value, before transformation
  double LevelTop = 0;                   // Int(ZMax / ContourInterval)
  Number LevelBottom;                    // Int(ZMin / ContourInterval)
  double LinearCutoff = 0;               // 10^-(|LowerCutoff|/20)
  Number PlotMin;                        // lower bound of the plot range, -PlotMax
  int16_t PlotMax = 0;                   // upper bound of the plot range
  std::string AxisMinText, AxisMaxText;  // PlotMin, PlotMax without a leading blank
  std::string ScaledMinText, ScaledMaxText;  // PlotMin/0.714, PlotMax/0.714 likewise

  friend bool operator==(const SampledField&, const SampledField&) = default;
};

// --- command and export state (Overview and the drawing routines) ----------------------------
struct ExportState {
  Number RemainderX;              // (DataX-1) Mod StepX
  int16_t RemainderY = 0;         // (DataY-1) Mod StepY
  Number BisectionSteps;          // rounds of bisection at a visibility change; always 1
  int16_t FigureNumber = 0;       // picture the drawing routines draw into (1..6)
  Number ContourStep;             // contour interval for the current figure
  std::string XYFilePath;         // XY data file being written
  std::string PlotParamFilePath;  // GraphP parameter file to write
  std::string AxisRangeLine;      // first header line of the XY data file
  Number LineCount;               // lines written to the open XY data file after its header
  std::string FieldReadKey;       // the file (size, time) and reading settings of the field held now

  friend bool operator==(const ExportState&, const ExportState&) = default;
};

// --- loop counters ---------------------------------------------------------------------------
struct LoopCounters {
  Number IndexI;   // the character position where Find File Name's scan stopped
  Number IndexJ;   // sampled row
  Number SampleI;  // full-grid column
  Number SampleJ;  // full-grid row

  friend bool operator==(const LoopCounters&, const LoopCounters&) = default;
};

struct Session : SessionSettings, SampledField, ViewState, ExportState, LoopCounters {
  friend bool operator==(const Session&, const Session&) = default;
};

}  // namespace qbem
