#pragma once
// The names of the pictures of a run's figure windows. Every picture a run leaves, from the batch
// or from Save Picture As, starts with the run's output stem as its data exports do
// (DataExportName), so runs over several fields into one folder never overwrite each other:
//   te11ex-single.png  te11ex-double.png  te11ex-six.png      the whole window (qbem-batch --png)
//   te11ex-double-2.png                                        its second picture (Save Picture As)
// Other pictures of a window (a frame of a sequence, say) put their own part after the window's
// word: PictureName(stem, kind) + "-phase000".

#include <string>
#include <string_view>

#include "overview/figures.h"

namespace qbem {

// "single", "double" or "six": the word of the window in picture names.
std::string_view FigureWindowWord(FigureMode kind);

// "<stem>-<window>" ("te11ex-double"), or "<window>" alone for an empty stem; without suffix.
std::string PictureName(std::string_view stem, FigureMode kind);
// "<stem>-<window>-<n>" for the window's picture n (1 ...).
std::string PictureName(std::string_view stem, FigureMode kind, int picture);
// "<stem>-<window>-phase045" for a frame of an animation at 45 degrees (whole degrees, three
// digits), and "<stem>-<window>" for the animation itself (with ".apng").
std::string PhaseFrameName(std::string_view stem, FigureMode kind, double degrees);

}  // namespace qbem
