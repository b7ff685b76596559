// The Qt tests' main: one QApplication for every test, offscreen unless a platform is chosen, with
// the viewer's settings (window places, the picture folder) in a scratch folder of this run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Every test starts as a program starts, whether it runs in a process of its own (as CTest runs
// them) or after others in one process, in whatever order:
// - with no settings kept (a window's place, the animation's frames, the export dialog's choice
//   that a test before left);
// - with the application's event loop able to run: a test before may have run Exit, which ends
//   the application's loop when none runs yet, and every dialog's loop would then return at once.
//   Running the application's loop once starts it afresh.
class FreshStart final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    QSettings settings;
    settings.clear();
    settings.sync();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings_home;
  if (settings_home.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_home.path()));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qbem-tests"));
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
  return RUN_ALL_TESTS();
}
