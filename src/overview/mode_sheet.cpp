/*
 * Reads the component files of one mode into grids of equal size, then turns those grids into
 * per-component value maps, one scale per field and a picture of the transverse field.
 * ReadModeFields comes first, and its ModeFields feeds both MakeModeSheet and IdentifyModeFields,
 * which only read it. MakeModeSheet computes maps and pictures in parallel, and derives the scales
 * and the merged picture once all parts are finished.
 */
#include "overview/mode_sheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/error.h"
#include "core/parallel_for.h"
#include "core/phase.h"
#include "fielddata/complex_grid.h"

namespace qbem {
namespace {

using modes::FieldComponent;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

float QuantityOf(double re, double im, FieldQuantity quantity, PhaseTurn turn) {
  switch (quantity) {
    case FieldQuantity::kAmplitude:
      return static_cast<float>(std::hypot(re, im));
    case FieldQuantity::kIntensity:
      return static_cast<float>(re * re + im * im);
    case FieldQuantity::kRealPart:
      return static_cast<float>(FieldAtPhase(re, im, turn));
    case FieldQuantity::kImaginaryPart:
      // The imaginary part of (re + j im)(cos + j sin): for 3 + 4j at 90 degrees, sin is 1 and cos
      // is 0, so the result is 3.
      return static_cast<float>(re * turn.sin + im * turn.cos);
  }
  // Reached only by a value outside the four cases above.
  return 0;
}

}  // namespace

ModeFields ReadModeFields(const std::string& name) {
  ModeFields fields;
  fields.files = FindModeFiles(name);
  if (fields.files.Empty()) {
    throw Error("No component file of a mode was found for " + Quoted(name) +
                ": the mode's files are STEM.ex, STEM.ey, STEM.ez, STEM.hx, STEM.hy and STEM.hz");
  }
  fields.name = std::filesystem::path(fields.files.stem).filename().string();
  std::string first;
  for (const FieldComponent c : modes::kFieldComponents) {
    if (!fields.files.Has(c)) continue;
    const std::string& path = fields.files.Path(c);
    ComplexGrid grid = ReadWholeComplexGrid(path);
    // A side of 0 means no grid has been read yet, so the first file present sets the size that
    // later ones must match.
    if (fields.side != 0 && grid.side != fields.side) {
      throw Error("The components of one mode must have grids of one size: " + Quoted(first) + " has " +
                  std::to_string(fields.side) + " points per side, " + Quoted(path) + " has " +
                  std::to_string(grid.side));
    }
    if (first.empty()) first = path;
    // The side is taken before the grid is moved from on the next line.
    fields.side = grid.side;
    fields.grids[static_cast<std::size_t>(c)] = std::move(grid);
  }
  return fields;
}

ModeSheet MakeModeSheet(const ModeFields& fields, const ModeSheetSettings& settings) {
  ModeSheet sheet;
  sheet.name = fields.name;
  sheet.side = fields.side;
  sheet.quantity = settings.quantity;
  sheet.signed_values =
      settings.quantity == FieldQuantity::kRealPart || settings.quantity == FieldQuantity::kImaginaryPart;
  const PhaseTurn turn = PhaseTurnOf(settings.phase_degrees);
  // A transverse picture needs both the x and y components of its field; with Ex alone, the Ex map
  // is still drawn but no E picture is.
  const bool has_e = fields.Grid(FieldComponent::kEx) && fields.Grid(FieldComponent::kEy);
  const bool has_h = fields.Grid(FieldComponent::kHx) && fields.Grid(FieldComponent::kHy);
  const bool want_e = has_e && settings.fields != TransverseFields::kH;
  const bool want_h = has_h && settings.fields != TransverseFields::kE;
  TransversePicture e_picture, h_picture;

  // Jobs 0..5 draw the maps, 6 the E picture, 7 the H picture.
  const int threads = settings.threads > 0 ? settings.threads : 8;
  // Each part writes only its own map or its own picture and shares nothing but read-only input,
  // so no lock is needed.
  ParallelFor(0, 8, threads, [&](int part) {
    if (part < 6) {
      const ComplexGrid* grid = fields.Grid(static_cast<FieldComponent>(part));
      if (grid == nullptr) return;
      ComponentMap& map = sheet.maps[static_cast<std::size_t>(part)];
      map.present = true;
      map.values.resize(grid->side * grid->side);
      for (std::size_t i = 1; i <= grid->side; ++i) {
        for (std::size_t j = 1; j <= grid->side; ++j) {
          // Grid indices start at 1 and the vector at 0: with 201 points per side, point (2, 1)
          // lands at index 201.
          map.values[(i - 1) * grid->side + (j - 1)] =
              QuantityOf(grid->re(i, j), grid->im(i, j), settings.quantity, turn);
        }
      }
    } else if (part == 6 && want_e) {
      e_picture =
          MakeTransversePicture({fields.Grid(FieldComponent::kEx), fields.Grid(FieldComponent::kEy)},
                                TransverseFields::kE, settings.phase_degrees, settings.arrows, fields.name);
    } else if (part == 7 && want_h) {
      h_picture = MakeTransversePicture(
          {nullptr, nullptr, fields.Grid(FieldComponent::kHx), fields.Grid(FieldComponent::kHy)},
          TransverseFields::kH, settings.phase_degrees, settings.arrows, fields.name);
    }
  });

  // Field 0 covers maps 0 to 2 and field 1 maps 3 to 5, so this must follow the parallel part. An
  // absent component has no values and adds nothing; a field with no components gets the scale 0
  // to 0.
  for (int field = 0; field < 2; ++field) {
    double largest = 0;
    for (int k = 0; k < 3; ++k) {
      for (const float v : sheet.maps[static_cast<std::size_t>(3 * field + k)].values) {
        // A NaN compares false here and leaves the largest value as it was.
        largest = std::max(largest, static_cast<double>(std::abs(v)));
      }
    }
    sheet.lo[static_cast<std::size_t>(field)] = sheet.signed_values ? -largest : 0;
    sheet.hi[static_cast<std::size_t>(field)] = largest;
  }

  // One picture of the fields drawn: the E picture with the H lines and arrows beside its own.
  TransversePicture& picture = sheet.picture;
  // When neither field is wanted this moves an empty picture, which gets its side and an
  // explanatory caption below.
  picture = want_e ? std::move(e_picture) : std::move(h_picture);
  if (want_e && want_h) {
    picture.has_h = true;
    picture.h_lines = std::move(h_picture.h_lines);
    picture.h_arrows = std::move(h_picture.h_arrows);
    picture.h_largest = h_picture.h_largest;
  }
  if (!want_e && !want_h) {
    picture.side = fields.side;
    picture.caption = fields.name + ": no transverse field (it needs .ex and .ey, or .hx and .hy)";
  } else {
    picture.caption = TransverseCaption(fields.name, want_e, want_h, settings.phase_degrees);
  }
  return sheet;
}

std::vector<ModeMatch> IdentifyModeFields(const ModeFields& fields, double radius) {
  std::vector<ComponentField> given;
  for (const FieldComponent c : modes::kFieldComponents) {
    // The list holds pointers into the grids of `fields`, not copies, so it is good only while
    // `fields` lives.
    if (const ComplexGrid* grid = fields.Grid(c)) given.push_back(ComponentField{c, grid});
  }
  return IdentifyMode(given, radius);
}

}  // namespace qbem
