/*
 * Registers the compiled-in resources, then loads the icon from its resource path.
 */
#include "ui/app_icon.h"

#include <QFile>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initQbemResources() {
  Q_INIT_RESOURCE(qbem);
}

namespace qbem::ui {

QIcon appIcon() {
  initQbemResources();
  return QIcon(QStringLiteral(":/qbem/qbem.svg"));
}

}  // namespace qbem::ui
