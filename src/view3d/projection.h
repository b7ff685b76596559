#pragma once
// The view transformation: ScaleHeight, the view matrix and ProjectGrid.

#include <string_view>

#include "core/session.h"

namespace qbem {

// Degrees to radians. The factor is 3.141592654 / 180 (0.017453292522222223), not the exact
// pi / 180: views, visibility tables and exported files of earlier runs were made with it, and
// the visibility test's 1e-9 guard is sized for the residues it leaves (sin 180 degrees comes
// out as about -4.1e-10, cos 90 degrees as about -2.1e-10).
inline constexpr double kDegreeFactor = 3.141592654 / 180;

// BaseZ + (z - BaseZ) * HeightFactor, with the HeightFactor of the moment.
inline double ScaleHeight(const Session& session, double z) {
  return ViewTransform(session, session.HeightFactor).ScaleHeight(z);
}

// Sets CenterX/CenterY, BaseZ, the sines and cosines of the view angles and the view matrix
// ViewM11..ViewM33, and fills ProjectedX/ProjectedY (allocated anew, 0..DataX by 0..DataY) for
// the sampled points: it reads the settings (the angles, HeightFactor) and the sampled field, and
// writes the view only. Throws Error when PointsX/PointsY exceed the grid arrays.
void ProjectGrid(const SessionSettings& settings, const SampledField& field, ViewState& view);
inline void ProjectGrid(Session& session) {
  ProjectGrid(session, session, session);
}

// The largest coordinate a picture can hold: its display list keeps single precision.
inline constexpr double kMaxPictureCoordinate = 3.4e38;

// Throws Error, naming the box's text, when the sampled heights scaled by HeightFactor times
// `multiple` (5 and 10 for the six-figure wireframes) would take the projected points beyond
// kMaxPictureCoordinate or the range of numbers. A run checks every multiple it will draw with
// before it clears a picture.
void CheckHeightFactor(const Session& session, double multiple, std::string_view box_text);

}  // namespace qbem
