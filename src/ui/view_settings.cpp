#include "ui/view_settings.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace qbem::ui {

ViewSettings::ViewSettings(QObject* parent) : QObject(parent) {
  QSettings settings;
  options_ = loadViewOptions(settings);
}

void ViewSettings::setOptions(const ViewOptions& options) {
  if (options == options_) return;
  options_ = options;
  QSettings settings;
  saveViewOptions(settings, options_);
  emit changed();
}

void ViewSettings::addActions(QMenu& menu) {
  const struct {
    const char* caption;
    const char* name;
    bool ViewOptions::*flag;
  } items[] = {
      {"Colour by Level", "colourByLevelAct", &ViewOptions::colour_by_level},
      {"Colour Bar", "colourBarAct", &ViewOptions::colour_bar},
      {"Level Labels", "labelsAct", &ViewOptions::labels},
      {"Filled Map", "filledAct", &ViewOptions::filled},
      {"Axes", "axesAct", &ViewOptions::axes},
      {"Thin Dense Wireframes", "thinWireframesAct", &ViewOptions::thin_wireframes},
  };
  for (const auto& item : items) {
    QAction* action = menu.addAction(tr(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    action->setCheckable(true);
    action->setChecked(options_.*item.flag);
    const auto flag = item.flag;
    connect(action, &QAction::toggled, this, [this, flag](bool on) {
      ViewOptions options = options_;
      options.*flag = on;
      setOptions(options);
    });
  }
}

}  // namespace qbem::ui
