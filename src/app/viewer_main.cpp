// qbem [FILE]: the viewer. One Session and one set of figure windows for the whole run; the main
// window EM opens and stays until Exit. FILE, when given, is opened as File > Open opens a
// parameter file (".plc") or as Find File Name takes a field data file (any other name), so the
// desktop can open both kinds of file with the viewer.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "core/session.h"
#include "overview/figures.h"
#include "ui/app_icon.h"
#include "ui/em_window.h"

namespace {

constexpr const char* kUsage = "usage: qbem [FILE] [--mode-view]";
constexpr const char* kHelp =
    "usage: qbem [FILE] [--mode-view]\n"
    "\n"
    "Opens the Quenby EM main window. FILE may be a parameter file (.plc), restored as by\n"
    "File > Open, or a field data file (.ex, .ey, .ez, .hx, .hy, .hz or a NumPy .npy array),\n"
    "taken as by Find File Name. Runs without windows: qbem-batch --help.\n"
    "\n"
    "options:\n"
    "  --mode-view  also open the Mode window of FILE's mode (its .ex ... .hz beside it)\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the windowing system is asked for anything, so they work without a display.
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[k], "--version") == 0) {
      std::puts("qbem " QBEM_VERSION);
      return 0;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qbem"));
  QApplication::setApplicationVersion(QStringLiteral(QBEM_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("qbem"));
  QApplication::setWindowIcon(qbem::ui::appIcon());

  QString file;
  bool mode_view = false;
  const QStringList arguments = QApplication::arguments().mid(1);  // Qt's own options are gone
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--mode-view")) {
      mode_view = true;
      continue;
    }
    if (argument.startsWith(QLatin1Char('-')) || !file.isEmpty()) {
      std::fprintf(stderr, "qbem: unexpected argument \"%s\"; %s\n", argument.toLocal8Bit().constData(),
                   kUsage);
      return 2;
    }
    file = argument;
  }

  qbem::Session session;
  qbem::Figures figures;
  qbem::ui::EM em(session, figures);
  if (!file.isEmpty()) em.openGivenFile(QFileInfo(file).absoluteFilePath());
  em.show();
  if (mode_view && !file.isEmpty()) em.showModeWindow(QFileInfo(file).absoluteFilePath());
  return app.exec();
}
