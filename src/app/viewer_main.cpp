// qbem: the viewer. One Session and one set of figure windows for the whole run; the main window
// EM opens and stays until Exit.
#include <QApplication>

#include "core/session.h"
#include "overview/figures.h"
#include "ui/app_icon.h"
#include "ui/em_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qbem"));
  QGuiApplication::setDesktopFileName(QStringLiteral("qbem"));
  QApplication::setWindowIcon(qbem::ui::appIcon());

  qbem::Session session;
  qbem::Figures figures;
  qbem::ui::EM em(session, figures);
  em.show();
  return app.exec();
}
