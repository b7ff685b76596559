#pragma once
// The program's icon: the cross-section of a circular waveguide with the field lines of its
// fundamental mode, drawn from the SVG that also goes into the desktop's icon theme.

#include <QIcon>

namespace qbem::ui {

QIcon appIcon();

}  // namespace qbem::ui
