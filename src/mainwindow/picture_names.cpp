/*
 * Builds picture names in layers: the window's word, the stem and a dash before it unless the stem
 * is empty, then a picture number or phase suffix.
 */
#include "mainwindow/picture_names.h"

#include <cmath>

#include "core/phase.h"

namespace qbem {

std::string_view FigureWindowWord(FigureMode mode) {
  return mode == FigureMode::kNone ? "figure" : FactsOf(mode).picture_word;
}

std::string PictureName(std::string_view stem, FigureMode kind) {
  std::string name(stem);
  if (!name.empty()) name += '-';
  name += FigureWindowWord(kind);
  return name;
}

std::string PictureName(std::string_view stem, FigureMode kind, int picture) {
  return PictureName(stem, kind) + '-' + std::to_string(picture);
}

std::string PhaseFrameName(std::string_view stem, FigureMode kind, double degrees) {
  // A folded 359.6 rounds to 360; the remainder brings it back to 0, giving "-phase000".
  const long whole = std::lround(FoldedPhase(degrees)) % 360;
  std::string digits = std::to_string(whole);
  digits.insert(0, 3 - digits.size(), '0');
  return PictureName(stem, kind) + "-phase" + digits;
}

}  // namespace qbem
