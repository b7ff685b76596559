/*
 * Turns the visible figure windows, their animation frames and the line cuts into picture files
 * without a window on the screen. Each export starts a headless GUI, resolves its target folders
 * and hands finished bytes or a paint job to the render code, collecting the names it reports
 * back. PNG pictures of the windows are encoded in memory before a folder is touched, while SVG
 * and PDF are painted as they are written. Folder and file names are byte strings that may not be
 * UTF-8, so they are compared after a round trip through QString before Qt is given them.
 */
#include "render/figure_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "core/error.h"
#include "core/phase.h"
#include "mainwindow/picture_names.h"
#include "overview/figures.h"
#include "render/apng_write.h"
#include "render/cut_plot.h"
#include "render/figure_render.h"
#include "render/headless_gui.h"
#include "render/png_encode.h"
#include "render/view_options.h"

namespace qbem::ui {
namespace {

// The folder as Qt names it. A name that is not UTF-8 (a folder "pics\xff") has no QString that
// names it, so it is reached through an open descriptor of its own instead; `keep` holds that
// descriptor for the call.
QString folderFor(const std::string& dir, std::vector<int>& keep) {
  const QString folder = QFile::decodeName(QByteArray::fromStdString(dir));
  // Decoding and encoding again must give back the same bytes; if it does not, Qt would create or
  // open a folder of another name.
  if (QFile::encodeName(folder).toStdString() == dir) {
    if (!QDir().mkpath(folder)) throw Error("Cannot create the picture folder \"" + dir + "\"");
    return folder;
  }
  // The error code is not read here, because the open below fails if the folder is not there.
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(dir), error);
  const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Error("Cannot create the picture folder \"" + dir + "\"");
  keep.push_back(fd);
  // The path works only while the descriptor is open, so the caller has to keep its list alive
  // until the last file in the folder is written.
  return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// Closes the collected descriptors when the export leaves its scope, by return or by exception.
struct Descriptors {
  std::vector<int> fds;
  ~Descriptors() {
    for (int fd : fds) ::close(fd);
  }
};

// The window as a PNG shows it: painted on white at `size` (empty: its designed size). An image
// the system has no memory for is std::bad_alloc, as every other allocation of the run.
QImage renderFigureWindow(const FigureWindow& window, QSize size, const ViewOptions& options) {
  if (size.isEmpty()) size = figureWindowSize(window);
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is handed back.
    QPainter painter(&image);
    paintFigureWindow(painter, window, size, options);
  }
  return image;
}

}  // namespace

std::vector<std::string> writeShownFigures(const Figures& figures, const std::string& png_dir,
                                           const std::string& svg_dir) {
  // The empty third member switches PDF off, the zeros ask for the designed size, and the stem
  // left out stays empty.
  return writeShownFigures(figures, PictureFolders{png_dir, svg_dir, {}, 0, 0, {}});
}

std::vector<std::string> writeShownFigures(const Figures& figures, const PictureFolders& folders) {
  return writeShownFigures(figures, folders, [] {});
}

std::vector<std::string> writeShownFigures(const Figures& figures, const PictureFolders& folders,
                                           const std::function<void()>& ready) {
  // Declared first and so destroyed last, after the images and fonts that need the application.
  const HeadlessGui gui;
  std::vector<std::string> written;
  Descriptors open_folders;
  const FigureWindow* windows[] = {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs};
  // Both sides must be positive: 800 x 0 gives an empty size, which the painting code takes as the
  // designed one.
  const QSize size = folders.width > 0 && folders.height > 0 ? QSize(folders.width, folders.height) : QSize();
  std::vector<QByteArray> pngs;  // in window order, of the shown windows
  if (!folders.png.empty()) {
    for (const FigureWindow* window : windows) {
      if (window->visible()) pngs.push_back(encodePng(renderFigureWindow(*window, size, folders.view)));
    }
  }
  // Folders are created after this call too, so an exception from it leaves the disk as it was.
  ready();
  const std::pair<const std::string*, const char*> formats[] = {
      {&folders.png, ".png"}, {&folders.svg, ".svg"}, {&folders.pdf, ".pdf"}};
  for (const auto& [dir, suffix] : formats) {
    if (dir->empty()) continue;
    // The count before folderFor runs; a higher count later tells that this folder is reached
    // through a descriptor.
    const std::size_t through_fd = open_folders.fds.size();
    const QString folder = folderFor(*dir, open_folders.fds);
    std::size_t shown = 0;
    for (const FigureWindow* window : windows) {
      if (!window->visible()) continue;
      // A stem that is not UTF-8 ("f\xffex") has no QString that names the picture: it is written
      // under a name that has one and then renamed to its own bytes, so that it still starts with
      // the stem byte for byte, as the run's other files do.
      const std::string name = PictureName(folders.stem, window->mode()) + suffix;
      const QString own = QFile::decodeName(QByteArray::fromStdString(name));
      const bool nameable = QFile::encodeName(own).toStdString() == name;
      // The process number keeps two runs in one folder apart, and the suffix stays because it
      // selects the file format.
      const QString path = QDir(folder).filePath(
          nameable ? own : QStringLiteral(".qbem-picture-%1").arg(::getpid()) + QLatin1String(suffix));
      if (dir == &folders.png) {
        // The encoded pictures were gathered over the same windows in the same order, so the
        // visible windows must not change while the ready callback runs.
        writePictureBytes(path, pngs[shown++]);
      } else {
        saveFigureWindowFile(*window, path, size, folders.view);
      }
      const std::string folder_bytes = QFile::encodeName(folder).toStdString();
      if (!nameable) {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(path).toStdString(), folder_bytes + "/" + name, error);
        if (error) {
          std::filesystem::remove(QFile::encodeName(path).toStdString(), error);
          throw Error("Cannot write the picture file \"" + *dir + "/" + name + "\": " + error.message());
        }
      }
      // A path through a descriptor means nothing once it is closed, and a temporary name is gone
      // after the rename, so in both cases the caller's folder and the real name are reported.
      written.push_back(open_folders.fds.size() > through_fd || !nameable
                            ? *dir + "/" + name
                            : QFile::encodeName(path).toStdString());
    }
  }
  return written;
}

std::vector<std::string> writeAnimation(const Figures& figures, const PictureFolders& folders, int frames,
                                        double fps, const std::function<void(double phase_degrees)>& draw) {
  if (frames < 1 || frames > 360)
    throw Error("An animation has 1 to 360 frames, not " + std::to_string(frames));
  // Written as a negated test so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(fps > 0 && fps <= 100)) throw Error("An animation plays 0.01 to 100 frames a second");
  const HeadlessGui gui;
  const FigureWindow* windows[] = {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs};
  const QSize size = folders.width > 0 && folders.height > 0 ? QSize(folders.width, folders.height) : QSize();
  struct Frames {
    FigureMode kind;
    std::vector<QByteArray> pngs;
  };
  // One entry for each window visible in frame 0, holding its encoded frames until the whole cycle
  // is painted. Memory use therefore grows with the frame count.
  std::vector<Frames> shown;
  std::vector<double> phases;
  for (int k = 0; k < frames; ++k) {
    const double phase = AnimationPhase(k, frames);
    phases.push_back(phase);
    // The windows have to be redrawn for this phase before they are painted below.
    draw(phase);
    std::size_t n = 0;
    for (const FigureWindow* window : windows) {
      if (!window->visible()) continue;
      if (k == 0) shown.push_back({window->mode(), {}});
      // The n-th visible window must be of the same kind as the n-th entry, or its picture would
      // be added to another window's frames.
      if (n >= shown.size() || shown[n].kind != window->mode()) {
        throw Error("The figure windows shown changed during the animation");
      }
      shown[n++].pngs.push_back(encodePng(renderFigureWindow(*window, size, folders.view)));
    }
  }
  Descriptors open_folders;
  // The folder is made only after the last frame has been painted, so a failing draw leaves no
  // files behind.
  const QString folder = folderFor(folders.png, open_folders.fds);
  // The frame time in whole milliseconds: 24 frames a second gives 41.67, rounded to 42. The clamp
  // keeps it between 10 and the largest 16-bit number.
  const int delay_ms = static_cast<int>(std::lround(std::clamp(1000 / fps, 10.0, 65535.0)));
  std::vector<std::string> written;
  const auto write = [&](const std::string& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(QFile::decodeName(QByteArray::fromStdString(name)));
    writePictureBytes(path, bytes);
    written.push_back(folders.png + "/" + name);
  };
  for (const Frames& window : shown) {
    for (int k = 0; k < frames; ++k) {
      write(PhaseFrameName(folders.stem, window.kind, phases[static_cast<std::size_t>(k)]) + ".png",
            window.pngs[static_cast<std::size_t>(k)]);
    }
    // The animation is assembled from the PNG bytes already encoded, so no frame is painted a
    // second time.
    write(PictureName(folders.stem, window.kind) + ".apng", assembleApng(window.pngs, delay_ms));
  }
  return written;
}

std::vector<std::string> writeCutPictures(const std::vector<CutProfile>& profiles,
                                          const std::vector<std::string>& names,
                                          const PictureFolders& folders, const std::string& value_caption) {
  const HeadlessGui gui;
  const QSize size =
      folders.width > 0 && folders.height > 0 ? QSize(folders.width, folders.height) : QSize(640, 400);
  std::vector<std::string> written;
  Descriptors open_folders;
  const std::pair<const std::string*, const char*> formats[] = {
      {&folders.png, ".png"}, {&folders.svg, ".svg"}, {&folders.pdf, ".pdf"}};
  for (const auto& [dir, suffix] : formats) {
    if (dir->empty()) continue;
    const QString folder = folderFor(*dir, open_folders.fds);
    // Stops at the shorter of the two lists, so a cut without a name is not written.
    for (std::size_t k = 0; k < profiles.size() && k < names.size(); ++k) {
      const std::string name = names[k] + suffix;
      // A list of one cut is passed, which gives each cut a picture and axes of its own.
      saveCutPlot({profiles[k]}, QDir(folder).filePath(QFile::decodeName(QByteArray::fromStdString(name))),
                  size, QString::fromStdString(value_caption));
      written.push_back(*dir + "/" + name);
    }
  }
  return written;
}

// Replaces the message handler of the whole process. Messages are dropped without a trace, but a
// fatal one still ends the program.
void quietToolkitMessages() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) std::abort();
  });
}

}  // namespace qbem::ui
