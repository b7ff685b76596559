#pragma once
// Fonts and images need a Gui application; a batch run has none, so one lives for the scope of a
// HeadlessGui made where a batch paints (a viewer's own application is used as it is).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

namespace qbem::ui {

class HeadlessGui {
 public:
  HeadlessGui() {
    static int argc = 1;
    static char arg0[] = "qbem";
    static char* argv[] = {arg0, nullptr};
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a desktop session there is no runtime folder, and the platform would warn about it
    // on stderr, where a batch run reports only its own errors: give it a private one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      runtime_dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/qbem-runtime-XXXXXX");
      if (runtime_dir_->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_dir_->path()));
    }
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }

 private:
  std::unique_ptr<QTemporaryDir> runtime_dir_;  // outlives the application below
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace qbem::ui
