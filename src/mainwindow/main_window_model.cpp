/*
 * Keeps the Session's settings in step with the window's controls and announces changes to one
 * optional listener. For text and check boxes, a setter compares the new value with the stored
 * one, stores it, lets the box's handler update the Session, and calls the listener last. Option
 * buttons skip the handler step, since their state is read from the controls. The pointer rules at
 * the end go through the same setters, so their effects reach the Session and the view like any
 * other change.
 */
#include "mainwindow/main_window_model.h"

#include <cmath>
#include <ostream>

#include "core/error.h"
#include "core/number.h"
#include "mainwindow/text_forms.h"

namespace qbem {

std::ostream& operator<<(std::ostream& os, PathCase path_case) {
  return os << (path_case == PathCase::kFold ? "fold path case" : "keep path case");
}

MainWindowModel::MainWindowModel(Session& session, PathCase path_case)
    : session_(session), path_case_(path_case) {}

void MainWindowModel::Load() {
  SelectOption(OptionButton::Option7);
  for (TextBox box : kAllTextBoxes) {
    // A box with an empty start text is skipped, not cleared, so a second Load would leave its
    // current text in place.
    if (!StartText(box).empty()) SetText(box, std::string(StartText(box)));
  }
  for (CheckBox box : kAllCheckBoxes) SetCheck(box, StartState(box));
}

void MainWindowModel::SetText(TextBox box, std::string text) {
  std::string& current = controls_.text(box);
  // An equal text leaves the Session untouched, and it also ends the loop if a listener sets the
  // same text again.
  if (current == text) return;
  current = std::move(text);
  // The handler reads the text back from the controls, so the new text must be stored first.
  TextChanged(box);
  if (listener_ != nullptr) listener_->TextBoxChanged(box);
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
      // StepY keeps the fraction while StepX is rounded half to even: "2.5" gives StepY 2.5 and
      // StepX 2, "3.5" gives StepX 4.
      const double rounded = std::isfinite(step) ? RoundHalfEven(step) : step;
      // A step beyond 16 bits keeps the last StepX that fit. It is not reported here, on every
      // keystroke (typing 40000 passes through 4000): the Overview and Save that use the step
      // refuse it, quoting the whole text.
      if (FitsInt16(rounded)) s.StepX = static_cast<int16_t>(rounded);
      break;
    }
    case TextBox::txtAzimuthal:
      s.Azimuthal = TextToNumber(t);
      break;
    case TextBox::txtElevation:
      s.Elevation = TextToNumber(t);
      break;
    case TextBox::txtHeightFactor:
      s.HeightFactor = TextToNumber(t);
      break;
    case TextBox::txtContour:
      s.ContourInterval = TextToNumber(t);
      break;
    case TextBox::txtLowerCutoff:
      s.LowerCutoff = TextToNumber(t);
      break;
    case TextBox::txtLegendY:
      s.LegendYLine = NarrowToHalfWidth(t);
      break;
    case TextBox::txtLegendX:
      s.LegendXLine = NarrowToHalfWidth(t);
      break;
    default:
      break;  // the file names, the sub name, the scales and real values have no handling
  }
}

void MainWindowModel::SetCheck(CheckBox box, int state) {
  if (state < 0 || state > 2) {
    throw Error(std::string(ControlName(box)) + " cannot take the state " + std::to_string(state) +
                " (0 unchecked, 1 checked, 2 grayed)");
  }
  int& current = controls_.check(box);
  if (current == state) return;
  current = state;
  CheckClicked(box);
  if (listener_ != nullptr) listener_->CheckBoxChanged(box);
}

void MainWindowModel::ClickCheck(CheckBox box) {
  SetCheck(box, check(box) == 0 ? 1 : 0);
}

void MainWindowModel::CheckClicked(CheckBox box) {
  switch (box) {
    case CheckBox::chkNormalization:
      session_.Normalization = controls_.chkNormalization;
      break;
    case CheckBox::chkDBTransformation:
      session_.DBTransformation = controls_.chkDBTransformation;
      break;
    default:
      break;  // "Hidden Line" and "Write" are read where they are needed
  }
}

void MainWindowModel::SetOption(OptionButton button, bool selected) {
  bool& current = controls_.option(button);
  // An already selected button still goes on to the loop below. The new button is set and
  // announced before the others are cleared, so a listener can briefly see two selected in one
  // frame.
  if (current != selected) {
    current = selected;
    if (listener_ != nullptr) listener_->OptionButtonChanged(button);
  }
  if (!selected) return;
  const OptionFrame frame = FrameOf(button);
  for (OptionButton other : kAllOptionButtons) {
    if (other == button || FrameOf(other) != frame) continue;
    bool& state = controls_.option(other);
    if (state) {
      state = false;
      if (listener_ != nullptr) listener_->OptionButtonChanged(other);
    }
  }
}

void MainWindowModel::Frame1Pointer() {
  if (controls_.Option8) SelectOption(OptionButton::Option1);
}

// Typed angles are replaced: with Option7 selected, an azimuth of 30 becomes 225 at the next
// pointer event. Repeated events cost little, as SetText ignores equal texts.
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
