#include "render/figure_export.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <sstream>

#include "core/error.h"
#include "overview/figures.h"
#include "render/figure_render.h"
#include "render/view_options.h"

namespace qbem::ui {
namespace {

QString windowName(const FigureWindow& window) {
  std::ostringstream name;
  name << window.kind();
  return QString::fromStdString(name.str());
}

QString folderFor(const std::string& dir) {
  const QString folder = QString::fromStdString(dir);
  if (!QDir().mkpath(folder)) {
    throw Error("Cannot create the picture folder \"" + dir + "\"");
  }
  return folder;
}

}  // namespace

std::vector<std::string> writeShownFigures(const Figures& figures, const std::string& png_dir,
                                           const std::string& svg_dir) {
  return writeShownFigures(figures, PictureFolders{png_dir, svg_dir, {}, 0, 0});
}

std::vector<std::string> writeShownFigures(const Figures& figures, const PictureFolders& folders) {
  // Fonts and images need a Gui application; a batch run has none, so one lives for this call.
  static int argc = 1;
  static char arg0[] = "qbem";
  static char* argv[] = {arg0, nullptr};
  std::unique_ptr<QTemporaryDir> runtime_dir;  // outlives the application below
  std::unique_ptr<QGuiApplication> headless;
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a desktop session there is no runtime folder, and the platform would warn about it
    // on stderr, where a batch run reports only its own errors: give it a private one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      runtime_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/qbem-runtime-XXXXXX");
      if (runtime_dir->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_dir->path()));
    }
    headless = std::make_unique<QGuiApplication>(argc, argv);
  }

  std::vector<std::string> written;
  const FigureWindow* windows[] = {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs};
  const QSize size = folders.width > 0 && folders.height > 0 ? QSize(folders.width, folders.height) : QSize();
  const std::pair<const std::string*, const char*> formats[] = {
      {&folders.png, ".png"}, {&folders.svg, ".svg"}, {&folders.pdf, ".pdf"}};
  for (const auto& [dir, suffix] : formats) {
    if (dir->empty()) continue;
    const QString folder = folderFor(*dir);
    for (const FigureWindow* window : windows) {
      if (!window->visible()) continue;
      const QString path = QDir(folder).filePath(windowName(*window) + QLatin1String(suffix));
      saveFigureWindowFile(*window, path, size, folders.view);
      written.push_back(path.toStdString());
    }
  }
  return written;
}

}  // namespace qbem::ui
