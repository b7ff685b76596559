#include "ui/common_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWindow>

#ifndef QBEM_INSTALL_DATA_DIR
#define QBEM_INSTALL_DATA_DIR "/usr/local/share/qbem"
#endif
#ifndef QBEM_SOURCE_SAMPLES_DIR
#define QBEM_SOURCE_SAMPLES_DIR ""
#endif

namespace qbem::ui {

QStringList nameFiltersFor(const std::string& filter) {
  QStringList filters;
  for (const auto& [description, pattern] : SplitFilter(filter)) {
    QStringList patterns;
    for (QString p : QString::fromStdString(pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      if (p == QLatin1String("*.*") || p == QLatin1String("*")) {
        patterns << QStringLiteral("*");
        continue;
      }
      patterns << p;
      if (p.toUpper() != p) patterns << p.toUpper();
      if (p.toLower() != p) patterns << p.toLower();
    }
    patterns.removeDuplicates();
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // The dialog hides the trailing pattern list, so the description shows as it stands.
    filters << QString::fromStdString(description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

QString samplesFolder() {
  const QDir exe_dir(QCoreApplication::applicationDirPath());
  const QString candidates[] = {
      exe_dir.filePath(QStringLiteral("samples")), exe_dir.filePath(QStringLiteral("../share/qbem/samples")),
      QStringLiteral(QBEM_INSTALL_DATA_DIR "/samples"), QStringLiteral(QBEM_SOURCE_SAMPLES_DIR)};
  for (const QString& candidate : candidates) {
    if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
  }
  return {};
}

CommonDialog::CommonDialog(QWidget* parent) : dialog_(new QFileDialog(parent)) {
  dialog_->setObjectName(QStringLiteral("CommonDialog1"));
  dialog_->setOption(QFileDialog::DontUseNativeDialog, true);  // one object that keeps its state
  dialog_->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog_->setFileMode(QFileDialog::ExistingFile);
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setWindowTitle(QStringLiteral("Parameter File Open"));
}

CommonDialog::~CommonDialog() {
  delete dialog_;
}

std::optional<std::string> CommonDialog::showOpen(const FileDialogState& state) {
  dialog_->setWindowTitle(QString::fromStdString(state.DialogTitle));
  const QStringList filters = nameFiltersFor(state.Filter);
  dialog_->setNameFilters(filters);
  if (state.FilterIndex >= 1 && state.FilterIndex <= filters.size()) {
    dialog_->selectNameFilter(filters[state.FilterIndex - 1]);
  }
  if (!state.FileName.empty()) {
    dialog_->selectFile(QString::fromStdString(state.FileName));
  } else if (!chosen_) {
    const QString samples = samplesFolder();
    if (!samples.isEmpty()) dialog_->setDirectory(samples);
  }
  const int result = dialog_->exec();
  // The window behind the dialog takes the keyboard again, so its shortcuts work at once.
  if (QWidget* owner = dialog_->parentWidget()) {
    if (QWindow* window = owner->window()->windowHandle()) window->requestActivate();
  }
  if (result != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog_->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  chosen_ = true;
  return QDir::toNativeSeparators(files.front()).toStdString();
}

}  // namespace qbem::ui
