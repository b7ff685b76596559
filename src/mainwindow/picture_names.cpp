#include "mainwindow/picture_names.h"

#include <cmath>

#include "core/phase.h"

namespace qbem {

std::string_view FigureWindowWord(FigureKind kind) {
  switch (kind) {
    case FigureKind::kSingle:
      return "single";
    case FigureKind::kDouble:
      return "double";
    case FigureKind::kSix:
      return "six";
  }
  return "figure";
}

std::string PictureName(std::string_view stem, FigureKind kind) {
  std::string name(stem);
  if (!name.empty()) name += '-';
  name += FigureWindowWord(kind);
  return name;
}

std::string PictureName(std::string_view stem, FigureKind kind, int picture) {
  return PictureName(stem, kind) + '-' + std::to_string(picture);
}

std::string PhaseFrameName(std::string_view stem, FigureKind kind, double degrees) {
  const long whole = std::lround(FoldedPhase(degrees)) % 360;
  std::string digits = std::to_string(whole);
  digits.insert(0, 3 - digits.size(), '0');
  return PictureName(stem, kind) + "-phase" + digits;
}

}  // namespace qbem
