#include "mainwindow/main_window_model.h"

#include <array>
#include <cmath>
#include <ostream>

#include "core/error.h"
#include "core/number.h"
#include "mainwindow/text_forms.h"

namespace qbem {
namespace {

constexpr std::array<std::string_view, kTextBoxCount> kTextBoxNames{
    "txtInputFileName", "txtOutputFileName", "txtParameterFileName", "txtSubName",
    "txtDataXY",        "txtStepXY",         "txtLowerCutoff",       "txtAzimuthal",
    "txtElevation",     "txtHeightFactor",   "txtContour",           "txtLegendY",
    "txtLegendX",       "txtReducedRateY",   "txtReducedRateX",      "txtRealValueY",
    "txtRealValueX"};
constexpr std::array<std::string_view, kCheckBoxCount> kCheckBoxNames{
    "chkNormalization", "chkDBTransformation", "chkHiddenLine", "Check10"};
constexpr std::array<std::string_view, kOptionButtonCount> kOptionButtonNames{
    "Option1", "Option2", "Option3", "Option4", "Option5", "Option6", "Option7", "Option8", "Option9"};

template <typename Enum, std::size_t N>
std::optional<Enum> Named(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t k = 0; k < N; ++k) {
    if (names[k] == name) return static_cast<Enum>(k);
  }
  return std::nullopt;
}

constexpr std::array<OptionButton, kOptionButtonCount> kAllOptions{
    OptionButton::Option1, OptionButton::Option2, OptionButton::Option3,
    OptionButton::Option4, OptionButton::Option5, OptionButton::Option6,
    OptionButton::Option7, OptionButton::Option8, OptionButton::Option9};

}  // namespace

std::string_view ControlName(TextBox box) { return kTextBoxNames[static_cast<std::size_t>(box)]; }
std::string_view ControlName(CheckBox box) { return kCheckBoxNames[static_cast<std::size_t>(box)]; }
std::string_view ControlName(OptionButton button) {
  return kOptionButtonNames[static_cast<std::size_t>(button)];
}
std::string_view ControlName(OptionFrame frame) {
  switch (frame) {
    case OptionFrame::Frame6: return "Frame6";
    case OptionFrame::Frame8: return "Frame8";
    case OptionFrame::Frame1: return "Frame1";
  }
  return "?";
}

OptionFrame FrameOf(OptionButton button) {
  switch (button) {
    case OptionButton::Option3:
    case OptionButton::Option4:
    case OptionButton::Option5:
    case OptionButton::Option6: return OptionFrame::Frame6;
    case OptionButton::Option7:
    case OptionButton::Option8: return OptionFrame::Frame8;
    case OptionButton::Option9:
    case OptionButton::Option1:
    case OptionButton::Option2: return OptionFrame::Frame1;
  }
  return OptionFrame::Frame6;
}

std::optional<TextBox> TextBoxNamed(std::string_view name) { return Named<TextBox>(kTextBoxNames, name); }
std::optional<CheckBox> CheckBoxNamed(std::string_view name) {
  return Named<CheckBox>(kCheckBoxNames, name);
}
std::optional<OptionButton> OptionButtonNamed(std::string_view name) {
  return Named<OptionButton>(kOptionButtonNames, name);
}

std::ostream& operator<<(std::ostream& os, TextBox box) { return os << ControlName(box); }
std::ostream& operator<<(std::ostream& os, CheckBox box) { return os << ControlName(box); }
std::ostream& operator<<(std::ostream& os, OptionButton button) { return os << ControlName(button); }
std::ostream& operator<<(std::ostream& os, OptionFrame frame) { return os << ControlName(frame); }
std::ostream& operator<<(std::ostream& os, ControlKind kind) {
  switch (kind) {
    case ControlKind::kTextBox: return os << "text box";
    case ControlKind::kCheckBox: return os << "check box";
    case ControlKind::kOptionButton: return os << "option button";
  }
  return os << "?";
}
std::ostream& operator<<(std::ostream& os, PathCase path_case) {
  return os << (path_case == PathCase::kFold ? "fold path case" : "keep path case");
}

MainWindowModel::MainWindowModel(Session& session, PathCase path_case)
    : session_(session), path_case_(path_case) {}

void MainWindowModel::Load() {
  SelectOption(OptionButton::Option7);
  SetText(TextBox::txtStepXY, "1");
  SetText(TextBox::txtAzimuthal, "225");
  SetText(TextBox::txtElevation, "45");
  SetText(TextBox::txtContour, NumberToText(0.1));
  SetText(TextBox::txtHeightFactor, "10");
  SetText(TextBox::txtReducedRateY, "1");
  SetText(TextBox::txtReducedRateX, "1");
  SetText(TextBox::txtRealValueY, "0");
  SetText(TextBox::txtRealValueX, "0");
  SetCheck(CheckBox::chkNormalization, 1);
}

std::string& MainWindowModel::text_ref(TextBox box) {
  Controls& c = controls_;
  switch (box) {
    case TextBox::txtInputFileName: return c.txtInputFileName;
    case TextBox::txtOutputFileName: return c.txtOutputFileName;
    case TextBox::txtParameterFileName: return c.txtParameterFileName;
    case TextBox::txtSubName: return c.txtSubName;
    case TextBox::txtDataXY: return c.txtDataXY;
    case TextBox::txtStepXY: return c.txtStepXY;
    case TextBox::txtLowerCutoff: return c.txtLowerCutoff;
    case TextBox::txtAzimuthal: return c.txtAzimuthal;
    case TextBox::txtElevation: return c.txtElevation;
    case TextBox::txtHeightFactor: return c.txtHeightFactor;
    case TextBox::txtContour: return c.txtContour;
    case TextBox::txtLegendY: return c.txtLegendY;
    case TextBox::txtLegendX: return c.txtLegendX;
    case TextBox::txtReducedRateY: return c.txtReducedRateY;
    case TextBox::txtReducedRateX: return c.txtReducedRateX;
    case TextBox::txtRealValueY: return c.txtRealValueY;
    case TextBox::txtRealValueX: return c.txtRealValueX;
  }
  return c.txtInputFileName;
}

int& MainWindowModel::check_ref(CheckBox box) {
  switch (box) {
    case CheckBox::chkNormalization: return controls_.chkNormalization;
    case CheckBox::chkDBTransformation: return controls_.chkDBTransformation;
    case CheckBox::chkHiddenLine: return controls_.chkHiddenLine;
    case CheckBox::Check10: return controls_.Check10;
  }
  return controls_.Check10;
}

bool& MainWindowModel::option_ref(OptionButton button) {
  Controls& c = controls_;
  switch (button) {
    case OptionButton::Option1: return c.Option1;
    case OptionButton::Option2: return c.Option2;
    case OptionButton::Option3: return c.Option3;
    case OptionButton::Option4: return c.Option4;
    case OptionButton::Option5: return c.Option5;
    case OptionButton::Option6: return c.Option6;
    case OptionButton::Option7: return c.Option7;
    case OptionButton::Option8: return c.Option8;
    case OptionButton::Option9: return c.Option9;
  }
  return c.Option1;
}

const std::string& MainWindowModel::text(TextBox box) const {
  return const_cast<MainWindowModel*>(this)->text_ref(box);
}
int MainWindowModel::check(CheckBox box) const { return const_cast<MainWindowModel*>(this)->check_ref(box); }
bool MainWindowModel::option(OptionButton button) const {
  return const_cast<MainWindowModel*>(this)->option_ref(button);
}

void MainWindowModel::Notify(std::string_view name, ControlKind kind) {
  if (listener_ != nullptr) listener_->ControlChanged(name, kind);
}

void MainWindowModel::SetText(TextBox box, std::string text) {
  std::string& current = text_ref(box);
  if (current == text) return;
  current = std::move(text);
  TextChanged(box);
  Notify(ControlName(box), ControlKind::kTextBox);
}

void MainWindowModel::TextChanged(TextBox box) {
  Session& s = session_;
  const std::string& t = text(box);
  switch (box) {
    case TextBox::txtDataXY:
      s.DataX = TextToNumber(t);
      s.DataY = s.DataX;
      break;
    case TextBox::txtStepXY: {
      const double step = TextToNumber(t);
      s.StepY = step;
      const double rounded = std::isfinite(step) ? RoundHalfEven(step) : step;
      // A step beyond 16 bits keeps the last StepX that fit. It is not reported here, on every
      // keystroke (typing 40000 passes through 4000): the Overview and Save that use the step
      // refuse it, quoting the whole text.
      if (rounded >= -32768.0 && rounded <= 32767.0) s.StepX = static_cast<int16_t>(rounded);
      break;
    }
    case TextBox::txtAzimuthal: s.Azimuthal = TextToNumber(t); break;
    case TextBox::txtElevation: s.Elevation = TextToNumber(t); break;
    case TextBox::txtHeightFactor: s.HeightFactor = TextToNumber(t); break;
    case TextBox::txtContour: s.ContourInterval = TextToNumber(t); break;
    case TextBox::txtLowerCutoff: s.LowerCutoff = TextToNumber(t); break;
    case TextBox::txtLegendY: s.LegendYLine = NarrowToHalfWidth(t); break;
    case TextBox::txtLegendX: s.LegendXLine = NarrowToHalfWidth(t); break;
    default: break;  // the file names, the sub name, the scales and real values have no handling
  }
}

void MainWindowModel::SetCheck(CheckBox box, int state) {
  if (state < 0 || state > 2) {
    throw Error(std::string(ControlName(box)) + " cannot take the state " + std::to_string(state) +
                " (0 unchecked, 1 checked, 2 grayed)");
  }
  int& current = check_ref(box);
  if (current == state) return;
  current = state;
  CheckClicked(box);
  Notify(ControlName(box), ControlKind::kCheckBox);
}

void MainWindowModel::ClickCheck(CheckBox box) { SetCheck(box, check(box) == 0 ? 1 : 0); }

void MainWindowModel::CheckClicked(CheckBox box) {
  switch (box) {
    case CheckBox::chkNormalization: session_.Normalization = controls_.chkNormalization; break;
    case CheckBox::chkDBTransformation: session_.DBTransformation = controls_.chkDBTransformation; break;
    default: break;  // "Hidden Line" and "Write" are read where they are needed
  }
}

void MainWindowModel::SetOption(OptionButton button, bool selected) {
  bool& current = option_ref(button);
  if (current != selected) {
    current = selected;
    Notify(ControlName(button), ControlKind::kOptionButton);
  }
  if (!selected) return;
  const OptionFrame frame = FrameOf(button);
  for (OptionButton other : kAllOptions) {
    if (other == button || FrameOf(other) != frame) continue;
    bool& state = option_ref(other);
    if (state) {
      state = false;
      Notify(ControlName(other), ControlKind::kOptionButton);
    }
  }
}

void MainWindowModel::Frame1Pointer() {
  if (controls_.Option8) SelectOption(OptionButton::Option1);
}

void MainWindowModel::Frame8Pointer() {
  if (controls_.Option7) {
    SetText(TextBox::txtAzimuthal, "225");
    SetText(TextBox::txtElevation, "45");
  } else if (controls_.Option8) {
    SetText(TextBox::txtAzimuthal, "180");
    SetText(TextBox::txtElevation, "90");
  }
  Frame1Pointer();
}

}  // namespace qbem
