#include "core/controls.h"

#include <ostream>

namespace qbem {

std::ostream& operator<<(std::ostream& os, FigureMode mode) {
  switch (mode) {
    case FigureMode::kNone: return os << "no figure";
    case FigureMode::kOne: return os << "1 Figure";
    case FigureMode::kTwo: return os << "2 Figures";
    case FigureMode::kSix: return os << "6 Figures";
  }
  return os << "FigureMode(" << static_cast<int>(mode) << ")";
}

}  // namespace qbem
