#pragma once
// Window design units. Every place and size of the windows is given in twips (1/1440 inch); the
// windows are laid out at 15 twips per logical pixel, and Qt's high-DPI scaling maps logical
// pixels onto the screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

#include "overview/figures.h"

namespace qbem::ui {

inline constexpr double kTwipsPerPixel = 15.0;

inline int px(int twips) {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline QPoint pxPoint(int left, int top) {
  return {px(left), px(top)};
}
inline QRect pxRect(int left, int top, int width, int height) {
  return {px(left), px(top), px(width), px(height)};
}
inline QRect pxRect(const TwipRect& r) {
  return pxRect(r.left, r.top, r.width, r.height);
}

}  // namespace qbem::ui
