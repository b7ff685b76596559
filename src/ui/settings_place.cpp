#include "ui/settings_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace qbem::ui {
namespace {

constexpr qint64 kLargestEarlierFile = 1 << 20;  // a settings file of window places is a few kB

}  // namespace

QString earlierSettingsFile() {
  const QFileInfo current(QSettings().fileName());
  QDir config = current.dir();
  config.cdUp();
  return config.filePath(QStringLiteral("Unknown Organization/") + current.fileName());
}

bool adoptEarlierSettings() {
  QSettings settings;
  if (QFileInfo::exists(settings.fileName())) return false;
  const QFileInfo earlier(earlierSettingsFile());
  // Another user's link or a device never becomes a reason to read something else.
  if (earlier.isSymLink() || !earlier.isFile() || earlier.size() > kLargestEarlierFile) return false;
  QSettings old(earlier.filePath(), QSettings::NativeFormat);
  if (old.status() != QSettings::NoError) return false;
  const QStringList keys = old.allKeys();
  for (const QString& key : keys) settings.setValue(key, old.value(key));
  settings.sync();
  return !keys.isEmpty();
}

}  // namespace qbem::ui
