/*
 * Redirects the session's settings when a settings file is unusable, and holds the view options
 * that the figure windows share. guardSettingsFiles must run before ViewSettings is constructed,
 * because a new QSettings path does not reach objects that already exist. From then on a toggled
 * menu item hands a modified copy of the options to setOptions, which stores it and then emits
 * changed.
 */
#include "ui/view_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "io/file_kind.h"

namespace qbem::ui {

QString settingsFileProblem(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // O_NOCTTY keeps a terminal device at this path from becoming the process's controlling
  // terminal.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat info {};
  if (fd < 0) {
    // Nothing there, or a dangling link: the file is made when first written.
    return errno == ENOENT || ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)
               ? QString()
               : QString::fromLocal8Bit(std::strerror(errno));
  }
  const bool known = ::fstat(fd, &info) == 0;
  ::close(fd);
  // A failed fstat counts as no problem, so the file stays in use.
  if (!known) return {};
  return QString::fromStdString(NotRegularFile(info));
}

QString guardSettingsFiles() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString organisation = QCoreApplication::organizationName();
  const QString files[] = {config + QLatin1Char('/') + organisation + QLatin1Char('/') +
                               QCoreApplication::applicationName() + QStringLiteral(".conf"),
                           config + QLatin1Char('/') + organisation + QStringLiteral(".conf")};
  for (const QString& file : files) {
    const QString problem = settingsFileProblem(file);
    // The first problem found is enough: the redirect below moves the whole user scope, both files
    // included.
    if (problem.isEmpty()) continue;
    // For the life of the process, and removed at its end (after the application, which writes
    // the settings out, has gone).
    static QTemporaryDir elsewhere;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, elsewhere.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, elsewhere.path());
    return QStringLiteral(
               "The settings file %1 is not used (%2): window places and view options are not kept "
               "after this session")
        .arg(file, problem);
  }
  return {};
}

ViewSettings::ViewSettings(QObject* parent) : QObject(parent) {
  QSettings settings;
  options_ = loadViewOptions(settings);
}

void ViewSettings::setOptions(const ViewOptions& options) {
  // Equal options cause neither a write nor a signal.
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
    // Set before the connection is made, so that showing the stored state does not run setOptions.
    action->setChecked(options_.*item.flag);
    // Copied because items is gone once this method returns, while the lambda lives on with the
    // connection.
    const auto flag = item.flag;
    connect(action, &QAction::toggled, this, [this, flag](bool on) {
      // Starts from the options at the time of the toggle, so the other flags keep their current
      // values.
      ViewOptions options = options_;
      options.*flag = on;
      setOptions(options);
    });
  }
}

}  // namespace qbem::ui
