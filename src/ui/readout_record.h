#pragma once
// ReadoutRecord: what the readout of a figure window reads, kept from the run that drew the
// window's pictures. A run that fails or is cancelled leaves the last good run's pictures in the
// windows, but it may have read another field or projected another view into the session by then,
// and a box edited since (dB, Hidden Line) changes the session's settings without a run. The
// readout of a window reads its record, so it names what the picture shows.

#include <memory>

#include "core/session.h"

namespace qbem::ui {

struct ReadoutRecord {
  Session drawn_from;   // the session as the run left it, less the grids the readout never reads
  int hidden_line = 0;  // the run's Hidden Line state
};

// The record of a run that has just drawn from `session`. The grids the readout never reads (the
// kept phasor, the projection, the full-grid arrays) are set aside while the rest is copied and
// then put back, so a record costs the sampled field and the visibility table only.
//
// `last` is the record it replaces. When nothing else holds that one and it is of a grid of the
// same size, the new record is written into its memory: turning a wireframe takes a record per
// frame, and a copy into memory in use costs a quarter to a third of one into memory just taken
// (0.2 ms against 1 ms at 801 points, 2 ms against 6 ms at 1601). A record still held elsewhere
// is left as it is.
std::shared_ptr<const ReadoutRecord> takeReadoutRecord(Session& session, int hidden_line,
                                                       std::shared_ptr<const ReadoutRecord> last = nullptr);

}  // namespace qbem::ui
