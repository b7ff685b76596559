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
  for (TextBox box : kAllTextBoxes) out += c.text(box) + "|";
  for (CheckBox box : kAllCheckBoxes) out += std::to_string(c.check(box)) + ",";
  for (OptionButton button : kAllOptionButtons) out += std::to_string(int{c.option(button)}) + ",";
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
