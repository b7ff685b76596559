#pragma once
// The window of "Compare With...": the difference of the main window's field A and a second field
// B of the same grid, as a map and a wireframe (render/difference_paint.h), with the figures of the
// comparison (analysis/compare.h) in its labels. The user picks |A| - |B| or |A - B|.

#include <QWidget>
#include <string>

#include "analysis/compare.h"

class QComboBox;
class QLabel;

namespace qbem::ui {

class CompareWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CompareWindow(QWidget* parent = nullptr);
  ~CompareWindow() override;

  // Reads both fields and shows their difference. Throws Error naming the file, or both files and
  // their sizes when the grids differ; the window then keeps what it showed.
  void compare(const std::string& a, const std::string& b);

  const FieldComparison& comparison() const { return comparison_; }
  DifferenceKind kind() const;
  void setKind(DifferenceKind kind);
  QString figuresText() const;
  QImage grabPicture(QSize size) const;

 private:
  class View;
  void remake();

  std::string a_name_, b_name_;
  ComplexGrid a_, b_;
  FieldComparison comparison_;
  QComboBox* kind_ = nullptr;
  QLabel* figures_ = nullptr;
  View* view_ = nullptr;
};

}  // namespace qbem::ui
