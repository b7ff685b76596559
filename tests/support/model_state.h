#pragma once
// A snapshot of the main window as one text: every control's value and the settings the Session
// mirrors, so a test or a fuzzer sees at a glance whether a refused command changed anything.

#include <string>

#include "core/number.h"
#include "mainwindow/main_window_model.h"

namespace qbem::testing {

inline std::string ControlsAndSettings(const MainWindowModel& model) {
  const Controls& c = model.controls();
  std::string out;
  for (const std::string* t :
       {&c.txtInputFileName, &c.txtOutputFileName, &c.txtParameterFileName, &c.txtSubName, &c.txtDataXY,
        &c.txtStepXY, &c.txtLowerCutoff, &c.txtAzimuthal, &c.txtElevation, &c.txtHeightFactor, &c.txtContour,
        &c.txtLegendY, &c.txtLegendX, &c.txtReducedRateY, &c.txtReducedRateX, &c.txtRealValueY,
        &c.txtRealValueX}) {
    out += *t + "|";
  }
  for (int v : {c.chkNormalization, c.chkDBTransformation, c.chkHiddenLine, c.Check10, int{c.Option1},
                int{c.Option2}, int{c.Option3}, int{c.Option4}, int{c.Option5}, int{c.Option6}, int{c.Option7},
                int{c.Option8}, int{c.Option9}}) {
    out += std::to_string(v) + ",";
  }
  const Session& s = model.session();
  for (double v : {static_cast<double>(s.DataX), static_cast<double>(s.DataY), static_cast<double>(s.StepX),
                   static_cast<double>(s.StepY), static_cast<double>(s.Normalization),
                   static_cast<double>(s.DBTransformation), static_cast<double>(s.LowerCutoff),
                   static_cast<double>(s.HeightFactor), static_cast<double>(s.Azimuthal),
                   static_cast<double>(s.Elevation), static_cast<double>(s.ContourInterval),
                   static_cast<double>(s.ReducedRateX), static_cast<double>(s.ReducedRateY),
                   static_cast<double>(s.RealValueY), s.RealValueX}) {
    out += NumberToText(v) + ",";
  }
  out += s.InputFileName + "|" + s.OutputFileName + "|" + s.ParameterFileName + "|" + s.SubName + "|" +
         s.HiddenLine + "|" + s.LegendX + "|" + s.LegendY + "|" + s.LegendXLine + "|" + s.LegendYLine;
  return out;
}

}  // namespace qbem::testing
