/*
 * Asks the user for a folder or a file name with modal dialogs and returns the answer as a string,
 * or nullopt when the user backs out. Each function stands alone and keeps no state between calls;
 * the caller supplies the starting place. The export dialog also carries a check box whose value
 * travels through a reference.
 */
#include "ui/data_io_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "mainwindow/platform.h"

namespace qbem::ui {

std::optional<std::string> chooseFolder(QWidget* parent, const std::string& title, const std::string& start,
                                        const std::string& problem) {
  // An empty problem skips the question and goes straight to the folder dialog.
  if (!problem.empty()) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(problem),
                    QMessageBox::Cancel, parent);
    QPushButton* choose = box.addButton(QStringLiteral("Choose Folder..."), QMessageBox::AcceptRole);
    box.setDefaultButton(choose);
    box.exec();
    // The clicked button is compared, not the result of exec(), whose value is opaque once a
    // custom button is added. Cancel, Escape and closing the box all end here.
    if (box.clickedButton() != choose) return std::nullopt;
  }
  const QString folder =
      QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(start));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::optional<std::string> chooseExportFolder(QWidget* parent, const std::string& start, bool& scripts) {
  // Qt's own dialog, since a desktop's native one takes no extra widget.
  QFileDialog dialog(parent, QStringLiteral("Export Data"), QString::fromStdString(start));
  dialog.setObjectName(QStringLiteral("exportDataDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  auto* scripts_box = new QCheckBox(
      QStringLiteral("Write a gnuplot script beside each XY data file of an Overview with \"Write\""),
      &dialog);
  scripts_box->setObjectName(QStringLiteral("gnuplotScriptsBox"));
  scripts_box->setChecked(scripts);
  // The check box goes into a fresh row below the dialog's own, across all columns. This works on
  // Qt's widget dialog, which has a layout to add to; a layout of another kind just gets the box
  // appended.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(scripts_box, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (dialog.layout() != nullptr) {
    dialog.layout()->addWidget(scripts_box);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Written only after the dialog was accepted with a selection, so a cancel leaves the caller's
  // value untouched.
  scripts = scripts_box->isChecked();
  return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> chooseSaveFile(QWidget* parent, const std::string& title,
                                          const std::string& proposed, std::string_view filter) {
  QStringList filters;
  // Turns each pair into Qt's form, where patterns are parted by spaces. The description is cut at
  // its first "(" so the patterns do not appear twice: "Parameter Files (*.plc)" with "*.plc"
  // stays "Parameter Files (*.plc)", and a pattern "*.a;*.b" becomes "(*.a *.b)".
  for (const auto& [description, pattern] : SplitFilter(filter)) {
    QString patterns = QString::fromStdString(pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QString::fromStdString(description).section(QLatin1Char('('), 0, 0).trimmed() +
                   QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  // The second filter is preselected when there are at least two; otherwise the string is empty
  // and the choice is left to the dialog.
  QString selected = filters.size() > 1 ? filters[1] : QString();
  const QString path =
      QFileDialog::getSaveFileName(parent, QString::fromStdString(title), QString::fromStdString(proposed),
                                   filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace qbem::ui
