#pragma once
// The analyses qbem-batch runs instead of an Overview: --compare A B and --identify FIELD. Each
// prints its figures on stdout (then the path of every file it wrote, one a line) and throws
// Error naming the file and the reason.

#include <string>
#include <vector>

#include "app/batch_options.h"

namespace qbem::batch {

// --compare A B: one line of figures; with --data DIR, the difference grid A - B as
// DIR/NAME_difference.csv and .npy (NAME: A's file name with its dot taken out).
void RunCompare(const BatchOptions& options);

// --identify FIELD [--component C] [--radius R]: the three closest modes, best first, one a line.
void RunIdentify(const BatchOptions& options);

// --vector E|H|EH with --png/--svg/--pdf DIR: the picture of the input mode's transverse field at
// --phase as STEM-vector-E.png (STEM: the mode's stem without its folder); with --animate N, N
// frames through the cycle from --phase on, STEM-vector-E-phase000.png, ... (the frame's phase in
// whole degrees) and their animated PNG STEM-vector-E.apng at --fps. Returns the paths written.
std::vector<std::string> RunVector(const BatchOptions& options);

}  // namespace qbem::batch
