/*
 * Gives controls and figure modes their stream text; controls print their ControlName, figure
 * modes their own wording.
 */
#include "core/controls.h"

#include <ostream>

namespace qbem {

std::string_view ControlName(OptionFrame frame) {
  switch (frame) {
    case OptionFrame::Frame6:
      return "Frame6";
    case OptionFrame::Frame8:
      return "Frame8";
    case OptionFrame::Frame1:
      return "Frame1";
  }
  // Reached only by a value cast from outside the enumeration.
  return "?";
}

std::ostream& operator<<(std::ostream& os, TextBox box) {
  return os << ControlName(box);
}
std::ostream& operator<<(std::ostream& os, CheckBox box) {
  return os << ControlName(box);
}
std::ostream& operator<<(std::ostream& os, OptionButton button) {
  return os << ControlName(button);
}
std::ostream& operator<<(std::ostream& os, OptionFrame frame) {
  return os << ControlName(frame);
}

// The captions are written out here, so changing one in QBEM_OPTION_BUTTONS leaves this text as it
// was.
std::ostream& operator<<(std::ostream& os, FigureMode mode) {
  switch (mode) {
    case FigureMode::kNone:
      return os << "no figure";
    case FigureMode::kOne:
      return os << "1 Figure";
    case FigureMode::kTwo:
      return os << "2 Figures";
    case FigureMode::kSix:
      return os << "6 Figures";
  }
  // A value outside the four modes shows its number, as in FigureMode(7).
  return os << "FigureMode(" << static_cast<int>(mode) << ")";
}

}  // namespace qbem
