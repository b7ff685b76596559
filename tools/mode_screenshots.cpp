// qbem-mode-screenshots: the Mode window of a TE11 and of a TM01 mode, and the window of Compare
// With... for two TE11 fields whose polarisations differ, each written as a PNG into a folder.
// Under a virtual X server (xvfb-run) the windows are shown and their pixels grabbed from the
// screen; offscreen they are painted into images. Used by tools/mode-screenshots.sh.
//
//   qbem-mode-screenshots OUTPUT_FOLDER TE11_STEM TM01_STEM OTHER_TE11_EX
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "core/session.h"
#include "overview/figures.h"
#include "shot_files.h"
#include "ui/compare_window.h"
#include "ui/em_window.h"
#include "ui/mode_window.h"

namespace {

// The window as the screen shows it under X; painted by the widget itself elsewhere.
QImage shot(QWidget* window) {
  window->show();
  window->raise();
  QTest::qWaitForWindowExposed(window);
  QTest::qWait(300);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    const QPixmap pixels = window->screen()->grabWindow(window->winId());
    if (!pixels.isNull()) return pixels.toImage();
  }
  return window->grab().toImage();
}

bool save(QWidget* window, const QString& folder, const char* name) {
  return qbem::shots::SavePicture("qbem-mode-screenshots", shot(window), folder, name);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: qbem-mode-screenshots OUTPUT_FOLDER TE11_STEM TM01_STEM OTHER_TE11_EX\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString te11 = QString::fromLocal8Bit(argv[2]), tm01 = QString::fromLocal8Bit(argv[3]);
  qbem::Session session;
  qbem::Figures figures;
  qbem::ui::EM em(session, figures);
  em.show();
  bool ok = true;

  em.showModeWindow(te11 + QStringLiteral(".ex"));
  qbem::ui::ModeWindow* mode = em.modeWindow();
  if (mode == nullptr || !mode->isVisible()) return 1;
  mode->resize(1100, 620);
  mode->setPhase(0);
  ok &= save(mode, folder, "mode-te11.png");
  em.showModeWindow(tm01 + QStringLiteral(".ez"));
  mode->findChild<QObject*>(QStringLiteral("modeArrows"))->setProperty("currentIndex", 2);
  mode->findChild<QObject*>(QStringLiteral("modeFields"))->setProperty("currentIndex", 1);
  mode->setPhase(0);
  ok &= save(mode, folder, "mode-tm01.png");
  mode->hide();

  em.openGivenFile(te11 + QStringLiteral(".ex"));
  em.compareWithFile(QString::fromLocal8Bit(argv[4]));
  qbem::ui::CompareWindow* compare = em.compareWindow();
  if (compare == nullptr || !compare->isVisible()) return 1;
  compare->resize(1000, 560);
  ok &= save(compare, folder, "compare-difference.png");
  return ok ? 0 : 1;
}
