// The Qt tests' main: one QApplication for every test, offscreen unless a platform is chosen, with
// the viewer's settings (window places, the picture folder) in a scratch folder of this run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings_home;
  if (settings_home.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_home.path()));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qbem-tests"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
