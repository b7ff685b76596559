#pragma once
// Helpers of the reliability tests: the message check. The scratch folder whose whole contents can be
// taken as a snapshot is support/test_files.h's ScratchFolder.

#include <gtest/gtest.h>

#include <string>

#include "io/atomic_file.h"
#include "support/messages.h"

namespace qbem::testing {

// Temporaries with names for the life of the guard, where the file system would give unnamed ones.
class NamedTemporaries {
 public:
  NamedTemporaries() { AllowUnnamedTemporaries(false); }
  ~NamedTemporaries() { AllowUnnamedTemporaries(true); }
  NamedTemporaries(const NamedTemporaries&) = delete;
  NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

}  // namespace qbem::testing
