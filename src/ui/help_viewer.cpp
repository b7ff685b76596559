#include "ui/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#ifndef QBEM_INSTALL_DATA_DIR
#define QBEM_INSTALL_DATA_DIR "/usr/local/share/qbem"
#endif

namespace qbem::ui {

QStringList helpFileCandidates(const QString& file_name) {
  const QDir exe_dir(QCoreApplication::applicationDirPath());
  QStringList candidates{exe_dir.filePath(file_name),
                         QDir(exe_dir.filePath(QStringLiteral("../share/qbem"))).filePath(file_name),
                         QDir(QStringLiteral(QBEM_INSTALL_DATA_DIR)).filePath(file_name)};
  for (QString& candidate : candidates) candidate = QDir::cleanPath(candidate);
  candidates.removeDuplicates();
  return candidates;
}

QString findHelpFile(const QString& file_name) {
  for (const QString& candidate : helpFileCandidates(file_name)) {
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return {};
}

HelpViewer::HelpViewer(QWidget* owner) : QWidget(nullptr, Qt::Window), owner_(owner) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowTitle(QStringLiteral("Quenby EM Help"));
  resize(640, 560);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenExternalLinks(false);
  auto* contents = new QPushButton(tr("&Contents"), this);
  auto* back = new QPushButton(tr("&Back"), this);
  auto* forward = new QPushButton(tr("&Forward"), this);
  auto* close = new QPushButton(tr("Close"), this);
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Esc closes the help as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
}

void HelpViewer::showContents(const QString& file_name) {
  help_file_ = findHelpFile(file_name);
  if (help_file_.isEmpty()) {
    QString places;
    for (const QString& candidate : helpFileCandidates(file_name)) {
      places += QStringLiteral("<li><code>%1</code></li>").arg(candidate.toHtmlEscaped());
    }
    browser_->clear();
    browser_->setHtml(QStringLiteral("<h2>Help is not available</h2><p>The help file <b>%1</b> was not "
                                     "found. It was looked for in these places:</p><ul>%2</ul><p>Copy "
                                     "the help file beside the program or install the program again.</p>")
                          .arg(file_name.toHtmlEscaped(), places));
  } else {
    browser_->setSource(QUrl::fromLocalFile(help_file_), QTextDocument::HtmlResource);
    browser_->reload();
    browser_->scrollToAnchor(QStringLiteral("contents"));
  }
  if (!placed_ && owner_ != nullptr) {
    // Beside the main window rather than over it, as far as the screen allows.
    placed_ = true;
    QPoint place = owner_->frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* screen = owner_->screen()) {
      const QRect room = screen->availableGeometry();
      place.setX(std::max(room.left(), std::min(place.x(), room.right() + 1 - frameGeometry().width())));
      place.setY(std::max(room.top(), std::min(place.y(), room.bottom() + 1 - frameGeometry().height())));
    }
    move(place);
  }
  show();
  raise();
  activateWindow();
}

}  // namespace qbem::ui
