#pragma once
// What a picture of a mode's transverse field shows, as data: the wall circle, the field lines of
// E (drawn solid) and of H (drawn dashed), and the arrows of either, at one phase of the cycle.
// render/vector_picture.h paints it; the Mode window and qbem-batch --vector both make it here.

#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/field_lines.h"
#include "analysis/mode_files.h"
#include "analysis/transverse_field.h"

namespace qbem {

// Which transverse fields a picture shows.
enum class TransverseFields { kE, kH, kEH };
std::ostream& operator<<(std::ostream& out, TransverseFields fields);

// The arrows' magnitude by their length (the longest is the spacing), or by their colour (all of one
// length), or no arrows.
enum class ArrowStyle { kNone, kLength, kColour };
std::ostream& operator<<(std::ostream& out, ArrowStyle style);

struct TransversePicture {
  std::size_t side = 0;
  double centre = 0, radius = 0;  // the wall, in grid coordinates
  bool has_e = false, has_h = false;
  std::vector<FieldLine> e_lines, h_lines;
  std::vector<Arrow> e_arrows, h_arrows;
  double e_largest = 0, h_largest = 0;  // the largest |F| inside the wall, for the arrows' scale
  int arrow_spacing = 0;                // grid points between two arrows
  ArrowStyle arrows = ArrowStyle::kNone;
  double phase_degrees = 0;
  std::string caption;  // "te11: E solid, H dashed, phase 0°"
};

// "te11: E solid, H dashed, phase 30°" (or "E", "H" alone).
std::string TransverseCaption(const std::string& name, bool has_e, bool has_h, double phase_degrees);

// The grids of a mode's transverse components as read: any may be null where it has no file.
struct TransverseGrids {
  const ComplexGrid* ex = nullptr;
  const ComplexGrid* ey = nullptr;
  const ComplexGrid* hx = nullptr;
  const ComplexGrid* hy = nullptr;
};

// The picture of `fields` at `phase_degrees`; `name` starts the caption. Throws Error when a field
// asked for lacks one of its two components, naming it, or the grids differ in size.
TransversePicture MakeTransversePicture(const TransverseGrids& grids, TransverseFields fields,
                                        double phase_degrees, ArrowStyle arrows, const std::string& name,
                                        double radius = 0);

}  // namespace qbem
