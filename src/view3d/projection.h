#pragma once
// The view transformation: ScaleHeight, the view matrix and ProjectGrid.

#include "pipeline/session.h"

namespace qbem {

// BaseZ + (z - BaseZ) * HeightFactor, with the HeightFactor of the moment.
inline double ScaleHeight(const Session& session, double z) {
  return session.BaseZ + (z - session.BaseZ) * session.HeightFactor;
}

void ProjectGrid(Session& session);

}  // namespace qbem
