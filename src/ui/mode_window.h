#pragma once
// The Mode window: a mode's component files side by side (Ex, Ey, Ez over Hx, Hy, Hz, one colour
// scale per field) with the picture of its transverse field (field lines, E solid and H dashed,
// arrows if asked for) and the closest modes. Its controls pick the quantity, the fields of the
// picture, the arrows and the phase; "Animate" turns the phase through the cycle. The files are
// read once when the window is given them; a change of a control makes the sheet again from them.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "overview/mode_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTimer;

namespace qbem::ui {

class ModeSheetView;

class ModeWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ModeWindow(QWidget* parent = nullptr);
  ~ModeWindow() override;

  // Reads the mode beside `path` and shows it at `quantity`. Throws Error naming the files (the
  // window then keeps what it showed).
  void showMode(const std::string& path, FieldQuantity quantity);

  const ModeSheet& sheet() const { return sheet_; }
  const std::vector<ModeMatch>& closestModes() const { return best_; }
  double phase() const;
  void setPhase(double degrees);
  void setAnimating(bool on);
  // The window's picture as it shows it, at `size`.
  QImage grabSheet(QSize size) const;
  // "Save Picture...": the sheet at the view's size as PNG, SVG or PDF (by the name's suffix).
  // Throws Error naming the file.
  void savePicture(const QString& path) const;

 private:
  void remake();
  void step();
  void askAndSavePicture();

  ModeFields fields_;
  ModeSheet sheet_;
  std::vector<ModeMatch> best_;
  ModeSheetView* view_ = nullptr;
  QComboBox* quantity_ = nullptr;
  QComboBox* transverse_ = nullptr;
  QComboBox* arrows_ = nullptr;
  QSlider* phase_ = nullptr;
  QLabel* phase_label_ = nullptr;
  QCheckBox* animate_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace qbem::ui
