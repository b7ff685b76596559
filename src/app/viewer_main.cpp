// qbem [FILE]: the viewer. One Session and one set of figure windows for the whole run; the main
// window EM opens and stays until Exit. FILE, when given, is opened as File > Open opens a
// parameter file (".plc") or as Find File Name takes a field data file (any other name), so the
// desktop can open both kinds of file with the viewer.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/session.h"
#include "overview/figures.h"
#include "ui/app_icon.h"
#include "ui/em_window.h"
#include "ui/settings_place.h"
#include "ui/view_settings.h"

namespace {

constexpr const char* kUsage = "usage: qbem [FILE] [--mode-view]";
constexpr const char* kHelp =
    "usage: qbem [FILE] [--mode-view]\n"
    "\n"
    "Opens the Quenby EM main window. FILE may be a parameter file (.plc), restored as by\n"
    "File > Open, or a field data file (.ex, .ey, .ez, .hx, .hy, .hz, a NumPy .npy array,\n"
    "FILE.h5[:/DATASET] or FILE.mat[:VARIABLE]), taken as by Find File Name. Runs without\n"
    "windows: qbem-batch --help.\n"
    "\n"
    "options:\n"
    "  --mode-view  also open the Mode window of FILE's mode (its .ex ... .hz beside it)\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// The toolkit's own options, which QApplication takes out of the command line itself (with one
// dash or two, the value after "=" or as the next word). Any other option is refused here, before
// a display is asked for, so a mistyped option gives the usage error also where there is none.
constexpr const char* kToolkitOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "dialogs", "fontengine"};
constexpr const char* kToolkitSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// The viewer's own switches beside FILE.
constexpr const char* kViewerSwitches[] = {"--mode-view"};

bool ViewerSwitch(std::string_view argument) {
  for (const char* option : kViewerSwitches) {
    if (argument == option) return true;
  }
  return false;
}

// 0: not an option of the toolkit; otherwise how many words it takes (1, or 2 with its value).
int ToolkitOptionWords(const char* argument) {
  std::string_view word(argument);
  if (!word.starts_with('-')) return 0;
  word.remove_prefix(word.starts_with("--") ? 2 : 1);
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  for (const char* option : kToolkitOptionsWithValue) {
    if (name == option) return equals == std::string_view::npos ? 2 : 1;
  }
  for (const char* option : kToolkitSwitches) {
    if (name == option && equals == std::string_view::npos) return 1;
  }
  return 0;
}

int UsageError(const char* argument) {
  std::fprintf(stderr, "qbem: unexpected argument \"%s\"; %s\n", argument, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the windowing system is asked for anything, so they work without a display.
  bool file_given = false;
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
  for (int k = 1; k < argc; ++k) {
    if (const int words = ToolkitOptionWords(argv[k]); words > 0) {
      k += words - 1;
    } else if (ViewerSwitch(argv[k])) {
      continue;
    } else if (argv[k][0] == '-' || file_given) {
      return UsageError(argv[k]);
    } else {
      file_given = true;
    }
  }

  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Quenby"));
  QApplication::setApplicationName(QStringLiteral("qbem"));
  QApplication::setApplicationVersion(QStringLiteral(QBEM_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("qbem"));
  QApplication::setWindowIcon(qbem::ui::appIcon());
  // Before anything reads the settings: a FIFO or a device there is never opened for them.
  if (const QString problem = qbem::ui::guardSettingsFiles(); !problem.isEmpty()) {
    std::fprintf(stderr, "qbem: %s\n", problem.toLocal8Bit().constData());
  }
  qbem::ui::adoptEarlierSettings();

  QString file;
  bool mode_view = false;
  const QStringList arguments = QApplication::arguments().mid(1);  // the toolkit's options are gone
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--mode-view")) {
      mode_view = true;
      continue;
    }
    if (argument.startsWith(QLatin1Char('-')) || !file.isEmpty()) {
      return UsageError(argument.toLocal8Bit().constData());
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
