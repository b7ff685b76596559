#pragma once
// The Mode window's model: the component files of one mode read together, and what the window
// shows of them at one quantity and phase: a small map per component (Ex, Ey, Ez over Hx, Hy, Hz)
// with one colour scale per field, and the picture of the transverse field.
//
// The quantity of a map is that of the frame "View": the amplitude |F|, the real part at the phase
// Re(F e^{j phi}), the imaginary part at the phase Im(F e^{j phi}), or the intensity |F|^2. A field's
// scale is shared by its three components, so that a weak component looks weak: 0 to the largest
// value for the amplitude and the intensity, -M to M for the signed parts (M the largest |value|).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/identify.h"
#include "analysis/mode_files.h"
#include "analysis/transverse_picture.h"
#include "export/data_export.h"
#include "fielddata/field_file.h"

namespace qbem {

struct ModeFields {
  ModeFiles files;
  std::string name;  // the stem without its folder
  std::size_t side = 0;
  std::array<std::optional<ComplexGrid>, 6> grids;  // by FieldComponent

  const ComplexGrid* Grid(modes::FieldComponent c) const {
    const auto& g = grids[static_cast<std::size_t>(c)];
    return g ? &*g : nullptr;
  }
};

// Every component file beside `name` (any of the forms of analysis/mode_files.h). Throws Error when
// there is none, naming what was looked for, or when two grids differ in size, naming both files.
ModeFields ReadModeFields(const std::string& name);

struct ModeSheetSettings {
  FieldQuantity quantity = FieldQuantity::kAmplitude;
  double phase_degrees = 0;
  TransverseFields fields = TransverseFields::kEH;
  ArrowStyle arrows = ArrowStyle::kNone;
  int threads = 0;  // 0: as many as there are parts to make
};

struct ComponentMap {
  bool present = false;
  std::vector<float> values;  // side * side, point (i, j) at (i-1) * side + (j-1)
};

struct ModeSheet {
  std::string name;
  std::size_t side = 0;
  FieldQuantity quantity = FieldQuantity::kAmplitude;
  bool signed_values = false;        // the real or imaginary part: a scale about 0
  std::array<ComponentMap, 6> maps;  // by FieldComponent
  std::array<double, 2> lo{}, hi{};  // the scale of E (0) and of H (1)
  TransversePicture picture;         // the transverse fields present of those asked for
};

// The maps and the picture, on up to `threads` threads (one part each).
ModeSheet MakeModeSheet(const ModeFields& fields, const ModeSheetSettings& settings);

// The modes closest to all components present (analysis/identify.h), best first.
std::vector<ModeMatch> IdentifyModeFields(const ModeFields& fields, double radius = 0);

}  // namespace qbem
