#pragma once
// Pictures of a mode's transverse field (analysis/transverse_picture.h): the wall circle, E's field
// lines solid and H's dashed, the arrows, and the caption, painted with Qt Gui.
//
// Coordinates: grid u to the right and v upwards (plot y grows upward), the wall circle filling
// the square the picture leaves beside its margin and caption. E is drawn in dark red, H in dark
// blue; arrows by colour take the viridis map from the smallest to the largest |F|.
//
// This header needs no Qt: qbem-batch includes it; render/vector_paint.h is the Qt side.

#include <string>
#include <vector>

#include "analysis/transverse_picture.h"

namespace qbem::ui {

struct VectorPictureFolders {
  std::string png, svg, pdf;  // an empty folder skips that format; a missing one is made
  int width = 0, height = 0;  // 0: 600 x 600
};

// Writes the picture as <name>.png, .svg and .pdf into the folders given, each under a temporary
// name put into place when complete. Returns the paths written; throws Error naming the file.
// Starts a headless Qt Gui application for the call when none runs yet.
std::vector<std::string> writeTransversePicture(const TransversePicture& picture,
                                                const VectorPictureFolders& folders, const std::string& name);

// The frames of an animation through the cycle: frame k as <name>-phaseNNN (its phase in whole
// degrees) in each format given, and with PNG their animated PNG <name>.apng at `fps` frames a
// second, playing in a loop. Returns the paths written, frames first.
std::vector<std::string> writeTransverseAnimation(const std::vector<TransversePicture>& frames,
                                                  const VectorPictureFolders& folders,
                                                  const std::string& name, double fps);

}  // namespace qbem::ui
