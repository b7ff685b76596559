#pragma once
// ReadFieldData: reads the field data file named in txtInputFileName with the settings of the
// main window's boxes, and leaves in the Session the sampled grid of the chosen quantity, its
// extremes, contour levels and plot range. On any error it throws Error and leaves the Session's
// previous grid and results as they were. `view` says at which phase of its cycle the quantity
// "Real part" is taken (core/phase.h); at phase 0 it is the real part itself.

#include "core/controls.h"
#include "core/phase.h"
#include "core/progress.h"
#include "core/session.h"
#include "fielddata/memory_check.h"

namespace qbem {

// `progress` hears of the reading's steps (core/progress.h); a throw from it ends the read as a
// failure does. With `keep_phasor`, a read of "Real part" also leaves the sampled real and
// imaginary parts in PhasorRe and PhasorIm for DeriveAtPhase. The memory checked before the read
// includes what `outputs` will need after the drawing.
void ReadFieldData(Session& session, const Controls& controls, const FieldView& view = {},
                   StageProgress* progress = nullptr, bool keep_phasor = false,
                   const RunOutputs& outputs = {});

// A frame at another phase of the field the session holds: ZData, its extremes and levels become
// what ReadFieldData would leave for the same file and settings at `view`'s phase, from the kept
// phasor, without reading the file. False, changing nothing, when the session keeps no phasor for
// its grid or the quantity is not "Real part"; throws Error as ReadFieldData would (a field that
// cannot be normalised at that phase, say), changing nothing.
bool DeriveAtPhase(Session& session, const Controls& controls, const FieldView& view);

}  // namespace qbem
