#pragma once
// ViewSettings: the view options of the figure windows (render/view_options.h) as the viewer keeps
// them, in its own QSettings, never in a parameter file. Every picture of every figure window
// shows the same options; a change repaints them all and is stored at once.

#include <QObject>

#include "render/view_options.h"

class QMenu;

namespace qbem::ui {

class ViewSettings : public QObject {
  Q_OBJECT

 public:
  // Reads the options stored under the application's name.
  explicit ViewSettings(QObject* parent = nullptr);

  const ViewOptions& options() const { return options_; }
  // Stores `options` and tells the pictures, when they differ from the current ones.
  void setOptions(const ViewOptions& options);
  // One checkable item per option, in `menu`, each turning its option on or off.
  void addActions(QMenu& menu);

 signals:
  void changed();

 private:
  ViewOptions options_;
};

}  // namespace qbem::ui
