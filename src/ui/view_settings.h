#pragma once
// ViewSettings: the view options of the figure windows (render/view_options.h) as the viewer keeps
// them, in its own QSettings, never in a parameter file. Every picture of every figure window
// shows the same options; a change repaints them all and is stored at once.

#include <QObject>

#include "render/view_options.h"

class QMenu;

namespace qbem::ui {

// Why the settings file at `path` must not be read or written: empty for a regular file or none,
// else "it is a FIFO", "it is a device", ... Looked at through a descriptor opened without
// blocking, so a FIFO there never holds up the start.
QString settingsFileProblem(const QString& path);

// Called once before anything reads the settings: when the viewer's settings file (or the
// organisation's, which is read beside it) is no regular file, the settings of this session go
// to a private folder instead, so that nothing hangs reading a FIFO and no device node is
// replaced by a file. Returns the message for the user, empty when all is well.
QString guardSettingsFiles();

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
