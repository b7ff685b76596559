#pragma once
// ImageList1: the toolbar's nine 16 x 16 pictures under the keys "i1" to "i9", drawn here pixel by
// pixel on light grey, which is their transparent colour. Pictures 5 and 8 are in the list but no
// toolbar button shows them.
//
//   1 New           a blank page with a folded corner
//   2 Open          an opening yellow folder
//   3 Save          a floppy disk
//   4 Overview      a framed picture of a blue wireframe hill beside a magenta contour ring
//   5 (unused)      a printer
//   6 Help          a blue question mark in a yellow speech balloon
//   7 Make          a page with a pencil writing a new name
//   8 (unused)      a clipboard
//   9 FindFileName  a magnifying glass over a page

#include <QColor>
#include <QPixmap>
#include <QString>
#include <array>

#include "render/window_colours.h"

namespace qbem::ui {

inline constexpr QRgb kImageListMaskColour = kWindowGrey;
inline constexpr int kImageListSize = 16;

class ImageList {
 public:
  ImageList();
  // Picture by index 1..9 or by key "i1".."i9"; a null pixmap for anything else.
  const QPixmap& picture(int index) const;
  const QPixmap& picture(const QString& key) const;
  int count() const { return static_cast<int>(pictures_.size()); }

 private:
  std::array<QPixmap, 9> pictures_;
  QPixmap none_;
};

}  // namespace qbem::ui
