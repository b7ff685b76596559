/*
 * Gathers the lines, arrows, wall and caption of one picture from the component grids.
 * MakeTransversePicture takes E and then H through the same two steps: need checks that both
 * components are there, then add builds an InstantField and derives the lines and arrows from it.
 * The two fields share one centre, radius and arrow spacing, which is why their grids have to
 * agree in size.
 */
#include "analysis/transverse_picture.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "core/error.h"

namespace qbem {

std::ostream& operator<<(std::ostream& out, TransverseFields fields) {
  return out << (fields == TransverseFields::kE ? "E" : fields == TransverseFields::kH ? "H" : "EH");
}

std::ostream& operator<<(std::ostream& out, ArrowStyle style) {
  return out << (style == ArrowStyle::kNone ? "none" : style == ArrowStyle::kLength ? "length" : "colour");
}

std::string TransverseCaption(const std::string& name, bool has_e, bool has_h, double phase_degrees) {
  const std::string what = has_e && has_h ? "E solid, H dashed" : has_e ? "E" : "H";
  char phase[32];
  // Six significant digits without trailing zeros: 30.0 becomes "30" and 22.5 stays "22.5".
  // to_chars writes no terminating null, so the string has to be cut at written.ptr.
  const auto written =
      std::to_chars(phase, phase + sizeof phase, phase_degrees, std::chars_format::general, 6);
  return name + ": " + what + ", phase " + std::string(phase, written.ptr) + "\u00b0";
}

TransversePicture MakeTransversePicture(const TransverseGrids& grids, TransverseFields fields,
                                        double phase_degrees, ArrowStyle arrows, const std::string& name,
                                        double radius) {
  TransversePicture picture;
  picture.arrows = arrows;
  picture.phase_degrees = phase_degrees;
  const bool want_e = fields != TransverseFields::kH, want_h = fields != TransverseFields::kE;
  // Has to run before add, whose arguments dereference these pointers. When both components are
  // missing, the message names the x one.
  const auto need = [&](const ComplexGrid* x, const ComplexGrid* y, const char* field) {
    if (x == nullptr || y == nullptr) {
      throw Error(std::string("The transverse ") + field + " of " + name + " needs both ." +
                  (field[0] == 'E' ? "ex" : "hx") + " and ." + (field[0] == 'E' ? "ey" : "hy") + ", and ." +
                  (x == nullptr ? (field[0] == 'E' ? "ex" : "hx") : (field[0] == 'E' ? "ey" : "hy")) +
                  " is not there");
    }
  };
  const auto add = [&](const ComplexGrid& x, const ComplexGrid& y, std::vector<FieldLine>& lines,
                       std::vector<Arrow>& arrow_list, double& largest) {
    const InstantField field(x, y, phase_degrees, radius);
    // InstantField has already compared x with y; this compares H with E. A side of 0 means that
    // no field has been added yet.
    if (picture.side != 0 && picture.side != field.side()) {
      throw Error("The components of " + name + " must have grids of one size, not " +
                  std::to_string(picture.side) + " and " + std::to_string(field.side()) + " points per side");
    }
    picture.side = field.side();
    picture.centre = field.centre();
    picture.radius = field.radius();
    // Taken over all points inside the wall, so it can exceed the longest arrow's field when the
    // arrows skip points.
    largest = field.largest();
    lines = TraceFieldLines(field);
    if (arrows != ArrowStyle::kNone) arrow_list = TransverseArrows(field);
    // The same spacing TransverseArrows falls back on when called without one, so the recorded
    // value fits the arrows. It is set even when no arrows are asked for.
    picture.arrow_spacing = DefaultArrowSpacing(field);
  };
  if (want_e) {
    need(grids.ex, grids.ey, "E");
    add(*grids.ex, *grids.ey, picture.e_lines, picture.e_arrows, picture.e_largest);
    picture.has_e = true;
  }
  if (want_h) {
    need(grids.hx, grids.hy, "H");
    add(*grids.hx, *grids.hy, picture.h_lines, picture.h_arrows, picture.h_largest);
    picture.has_h = true;
  }
  picture.caption = TransverseCaption(name, want_e, want_h, phase_degrees);
  return picture;
}

}  // namespace qbem
