#pragma once
// The windows' light grey, RGB(192, 192, 192): the main window and its frames, the figure windows
// around their pictures, and the colour the toolbar pictures stand on (their transparent colour).

#include <QColor>

namespace qbem::ui {

inline constexpr QRgb kWindowGrey = 0xFFC0C0C0;

}  // namespace qbem::ui
