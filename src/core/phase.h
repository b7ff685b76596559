#pragma once
// The field at an instant of its cycle. A field data file holds the complex phasor E of a
// time-harmonic field; at the phase phi of the cycle the field is
//
//   Re(E e^{j phi}) = Re(E) cos phi - Im(E) sin phi,
//
// so phi = 0 is the real part, 90 degrees minus the imaginary part, 180 minus the real part.
// The phase is a view setting, in degrees, never part of the parameter file. The turn factors are
// exact at every multiple of 90 degrees (cos 90 is 0, not 6e-17), so those phases give exactly the
// real and imaginary parts, with their signs. The phase angle arg(E) is given in degrees in
// (-180, 180].
//
// Header only and free of everything else, so every layer that shows the field at a phase (the
// reading, cuts, the transverse field of a mode, the animation) takes the same numbers.

#include <cmath>

namespace qbem {

inline constexpr double kFullCycleDegrees = 360;
// Frames per cycle of an animation unless the user sets another count.
inline constexpr int kDefaultAnimationFrames = 24;

// A phase folded into [0, 360). Not-a-number and infinities give 0.
inline double FoldedPhase(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double folded = std::fmod(degrees, kFullCycleDegrees);
  if (folded < 0) folded += kFullCycleDegrees;
  return folded >= kFullCycleDegrees ? 0 : folded;
}

// cos phi and sin phi of a phase.
struct PhaseTurn {
  double cos = 1, sin = 0;
};

inline PhaseTurn PhaseTurnOf(double degrees) {
  const double folded = FoldedPhase(degrees);
  if (folded == 0) return {1, 0};
  if (folded == 90) return {0, 1};
  if (folded == 180) return {-1, 0};
  if (folded == 270) return {0, -1};
  const double radians = folded * (M_PI / 180);
  return {std::cos(radians), std::sin(radians)};
}

// Re(E e^{j phi}) of the point whose phasor is (re, im).
inline double FieldAtPhase(double re, double im, PhaseTurn turn) {
  return re * turn.cos - im * turn.sin;
}

// Whether a phase shows the real part itself, so that reading it needs no imaginary parts.
inline bool IsRealPhase(double degrees) {
  return FoldedPhase(degrees) == 0;
}

// arg(E) in degrees, in (-180, 180]; 0 for E = 0.
inline double PhaseAngleDegrees(double re, double im) {
  if (re == 0 && im == 0) return 0;
  const double degrees = std::atan2(im, re) * (180 / M_PI);
  return degrees <= -180 ? 180 : degrees;
}

// Two phase angles of neighbouring points more than half a turn apart lie on either side of the
// cut at +-180 degrees, where arg(E) jumps by a whole turn: a contour line, a colour or a cut
// between them is taken with the negative ones a turn up (UnwrappedPhaseAngle), and the angle a
// turn up comes back into (-180, 180] by WrappedPhaseAngle.
inline constexpr double kHalfCycleDegrees = 180;
inline bool AcrossPhaseCut(double lowest, double highest) {
  return highest - lowest > kHalfCycleDegrees;
}
inline double UnwrappedPhaseAngle(double degrees) {
  return degrees < 0 ? degrees + kFullCycleDegrees : degrees;
}
inline double WrappedPhaseAngle(double degrees) {
  return degrees > kHalfCycleDegrees ? degrees - kFullCycleDegrees : degrees;
}

// The phase of frame `frame` (0-based) of an animation of `frames` frames over one cycle.
inline double AnimationPhase(int frame, int frames) {
  return frames > 0 ? kFullCycleDegrees * frame / frames : 0;
}

// The phase angle is masked where the field is too weak for its phase to mean anything: where the
// amplitude lies below the box "Lower Cutoff (-db)" under the largest amplitude, or, with 0 or nothing
// in that box, below this fraction of it (-40 dB). A point of amplitude 0 has no phase and is always
// masked.
inline constexpr double kPhaseAngleMaskFraction = 0.01;

// What the reading shows besides the main window's settings: the view settings of the field.
struct FieldView {
  double phase_degrees = 0;  // the instant of the cycle that "Real part" shows
  // The quantity "Phase angle": arg(E) in degrees in place of the quantity of the frame "View",
  // masked points (not a number in ZData) drawn by no stage. A view setting, since the parameter
  // file has no field for a fifth quantity.
  bool phase_angle = false;

  friend bool operator==(const FieldView&, const FieldView&) = default;
};

}  // namespace qbem
