// qbem-screenshots: draws the windows of the viewer for a sample field data file and writes a
// PNG of each into a folder: the main window, then the one-, two- and six-figure windows after an
// Overview run in each figure mode. Used by tools/screenshots.sh for the README.
//
//   qbem-screenshots OUTPUT_FOLDER FIELD_FILE
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "core/session.h"
#include "mainwindow/file_names.h"
#include "overview/figures.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"

namespace {

// A window as the desktop shows it, with a plain title bar above its client area.
QImage withTitleBar(QWidget* window) {
  const QPixmap client = window->grab();
  const int bar = 24;
  QImage image(client.width() + 2, client.height() + bar + 1, QImage::Format_RGB32);
  image.fill(QColor(60, 70, 90));
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font = window->font();
  font.setPointSizeF(9.5);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(8, 0, image.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                   window->windowTitle());
  painter.drawPixmap(1, bar, client);
  return image;
}

bool save(QWidget* window, const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  if (!withTitleBar(window).save(path)) {
    std::fprintf(stderr, "qbem-screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: qbem-screenshots OUTPUT_FOLDER FIELD_FILE\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  qbem::Session session;
  qbem::Figures figures;
  qbem::ui::EM em(session, figures);
  em.show();
  qbem::MainWindowModel& model = em.model();
  try {
    // As Find File Name leaves the window for the sample.
    qbem::DeriveFileNames(model, argv[2], qbem::FindForm::kFull);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qbem-screenshots: %s\n", error.what());
    return 1;
  }
  bool ok = save(&em, folder, "main-window.png");
  struct Mode {
    qbem::OptionButton option;
    qbem::FigureKind kind;
    const char* name;
  } modes[] = {{qbem::OptionButton::Option9, qbem::FigureKind::kSingle, "single-figure.png"},
               {qbem::OptionButton::Option1, qbem::FigureKind::kDouble, "double-figures.png"},
               {qbem::OptionButton::Option2, qbem::FigureKind::kSix, "six-figures.png"}};
  for (const Mode& mode : modes) {
    model.SelectOption(mode.option);
    // The two-figure shot shows the wireframe with its hidden lines removed.
    model.SetCheck(qbem::CheckBox::chkHiddenLine, mode.kind == qbem::FigureKind::kDouble ? 1 : 0);
    if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
      std::fprintf(stderr, "qbem-screenshots: the Overview run failed\n");
      return 1;
    }
    qbem::ui::FigureWindowView* view = em.figureWindow(mode.kind);
    view->sync();
    ok = save(view, folder, mode.name) && ok;
  }
  return ok ? 0 : 1;
}
