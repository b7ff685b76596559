#include "ui/common_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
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

QString fileTypeName(const QFileInfo& info) {
  if (!info.isFile()) return {};
  const QString suffix = info.suffix().toLower();
  static const QStringList kComponents = {QStringLiteral("ex"), QStringLiteral("ey"), QStringLiteral("ez"),
                                          QStringLiteral("hx"), QStringLiteral("hy"), QStringLiteral("hz")};
  if (kComponents.contains(suffix)) {
    return QStringLiteral("Field data (") + suffix.left(1).toUpper() + suffix.mid(1) + QLatin1Char(')');
  }
  if (suffix == QLatin1String("plc")) return QStringLiteral("Parameter file");
  if (suffix == QLatin1String("xyb") || suffix == QLatin1String("xy") || suffix == QLatin1String("xyc") ||
      suffix == QLatin1String("xya")) {
    return QStringLiteral("XY data");
  }
  if (suffix == QLatin1String("gpb") || suffix == QLatin1String("gpc") || suffix == QLatin1String("gpa")) {
    return QStringLiteral("GraphP parameters");
  }
  return {};
}

namespace {

// The dialog's Type column: this system's own files by what they hold, where the desktop's type
// database would guess from the suffix alone (".ey" and ".ez" are source files or insets there).
class FileTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    const QString own = fileTypeName(info);
    return own.isEmpty() ? QFileIconProvider::type(info) : own;
  }
};

// The dialog with one change to how a typed name is taken: a name that is a file (absolute, or
// relative to the folder shown) is chosen as typed. The stock dialog prefers the file still
// selected in its list, and a path typed over an earlier choice re-selects as it goes, so what
// it chose could depend on which folder listings had arrived while the user typed.
class OpenDialog : public QFileDialog {
 public:
  explicit OpenDialog(QWidget* parent) : QFileDialog(parent) {}

  QString typedFile() const { return typed_; }

  void accept() override {
    typed_.clear();
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      const QString text = name->text().trimmed();
      if (!text.isEmpty() && !text.contains(QLatin1Char('"'))) {
        const QFileInfo info(directory().absoluteFilePath(QDir::fromNativeSeparators(text)));
        if (info.isFile()) {
          typed_ = QDir::cleanPath(info.absoluteFilePath());
          QDialog::accept();
          return;
        }
      }
    }
    QFileDialog::accept();
  }

 private:
  QString typed_;
};

}  // namespace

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

CommonDialog::CommonDialog(QWidget* parent) : dialog_(new OpenDialog(parent)), types_(new FileTypes) {
  dialog_->setObjectName(QStringLiteral("CommonDialog1"));
  dialog_->setOption(QFileDialog::DontUseNativeDialog, true);  // one object that keeps its state
  dialog_->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog_->setFileMode(QFileDialog::ExistingFile);
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setWindowTitle(QStringLiteral("Parameter File Open"));
  dialog_->setIconProvider(types_.get());
  // Wide enough for the name; the size, type and date columns as wide as their texts, so none is
  // cut short ("59....KiB"), and the name takes the room that is left.
  dialog_->resize(760, 460);
  if (auto* details = dialog_->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  }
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
  // The name box's completion list is a window of its own: when the name was typed and Enter
  // pressed while the list was open (or a late directory listing opened it again), it would stay
  // over the main window after the dialog closed and swallow the next click.
  for (QLineEdit* edit : dialog_->findChildren<QLineEdit*>()) {
    if (QCompleter* completer = edit->completer()) {
      if (QAbstractItemView* popup = completer->popup()) popup->hide();
    }
  }
  // The window behind the dialog takes the keyboard again, so its shortcuts work at once.
  if (QWidget* owner = dialog_->parentWidget()) {
    if (QWindow* window = owner->window()->windowHandle()) window->requestActivate();
  }
  if (result != QDialog::Accepted) return std::nullopt;
  if (const QString typed = static_cast<OpenDialog*>(dialog_.data())->typedFile(); !typed.isEmpty()) {
    chosen_ = true;
    return QDir::toNativeSeparators(typed).toStdString();
  }
  const QStringList files = dialog_->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  chosen_ = true;
  return QDir::toNativeSeparators(files.front()).toStdString();
}

}  // namespace qbem::ui
