#pragma once
// AboutLC: the About box. A modeless window, created once and afterwards only hidden and shown
// again where it was left; OK hides it and hands the front to the main window.

#include <QWidget>

class QLabel;
class QPushButton;

namespace qbem::ui {

class AboutLC : public QWidget {
  Q_OBJECT

 public:
  explicit AboutLC(QWidget* main_window);

  // Shows the box, or brings it to the front when it is open.
  void showAbout();

 signals:
  void okClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ok();

  QWidget* main_window_;
  bool placed_ = false;
};

}  // namespace qbem::ui
