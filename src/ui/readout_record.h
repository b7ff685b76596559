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
std::shared_ptr<const ReadoutRecord> takeReadoutRecord(Session& session, int hidden_line);

}  // namespace qbem::ui
