// qbem-screenshots: draws the windows of the viewer for a sample field data file and writes a
// PNG of each into a folder: the main window, then the one-, two- and six-figure windows after an
// Overview run in each figure mode, and the two-figure window of a "2D Contour" run in dB with
// every view option on; with QBEM_SCREENSHOT_FIELDS naming a file of several fields, the chooser
// that opening it shows (choose-field.png). Used by tools/screenshots.sh for the README.
//
//   qbem-screenshots OUTPUT_FOLDER FIELD_FILE [BIG_FIELD_FILE]
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "core/session.h"
#include "mainwindow/file_names.h"
#include "overview/figures.h"
#include "shot_files.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/picture_view.h"
#include "ui/view_settings.h"

namespace {

bool save(QWidget* window, const QString& folder, const char* name) {
  return qbem::shots::SavePicture("qbem-screenshots", qbem::shots::WithTitleBar(window), folder, name);
}

}  // namespace

// The pointer as a user moves it over a picture: pressed with `button` (or none), moved, released.
void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease || button == Qt::NoButton ? Qt::NoButton : button;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// Lets the turned view's frame be drawn.
void settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 50) QCoreApplication::processEvents();
}

// A big grid shown whole, the same view turned by a drag, and the readout over the contour map, in
// the two-figure and the one-figure window.
bool exploreShots(qbem::ui::EM& em, const QString& folder, const char* big_field) {
  qbem::MainWindowModel& model = em.model();
  em.viewSettings()->setOptions({});
  qbem::DeriveFileNames(model, big_field, qbem::FindForm::kFull);
  model.SelectOption(qbem::OptionButton::Option1);
  model.SelectOption(qbem::OptionButton::Option7);
  model.SetCheck(qbem::CheckBox::chkDBTransformation, 0);
  model.SetCheck(qbem::CheckBox::chkHiddenLine, 1);
  const std::pair<qbem::TextBox, const char*> boxes[] = {{qbem::TextBox::txtAzimuthal, "225"},
                                                         {qbem::TextBox::txtElevation, "45"},
                                                         {qbem::TextBox::txtContour, "0.1"}};
  for (const auto& [box, text] : boxes) model.SetText(box, text);
  if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
    std::fprintf(stderr, "qbem-screenshots: the Overview run of the big grid failed\n");
    return false;
  }
  qbem::ui::FigureWindowView* view = em.figureWindow(qbem::FigureMode::kTwo);
  view->sync();
  bool ok = save(view, folder, "whole-201.png");

  qbem::ui::PictureView* wire = view->pictureView(1);
  const QPointF from(130, 120);
  mouse(wire, QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int k = 1; k <= 10; ++k) {
    mouse(wire, QEvent::MouseMove, from + QPointF(-6 * k, -3 * k), Qt::LeftButton);
    settle();
  }
  mouse(wire, QEvent::MouseButtonRelease, from + QPointF(-60, -30), Qt::LeftButton);
  settle();
  ok = save(view, folder, "rotated-view.png") && ok;

  qbem::ui::PictureView* map = view->pictureView(2);
  mouse(map, QEvent::MouseMove, QPointF(150, 110), Qt::NoButton);
  ok = save(view, folder, "readout.png") && ok;

  // The one-figure window of the same field, the readout of a point of its map (the upper half)
  // on the window's own status line, which the window's place leaves in view.
  // Run as Ctrl+M runs it, so the window keeps what its readout reads.
  model.SelectOption(qbem::OptionButton::Option9);
  auto* overview = em.findChild<QAction*>(QStringLiteral("miOverview"));
  qbem::ui::FigureWindowView* single = em.figureWindow(qbem::FigureMode::kOne);
  if (overview == nullptr) return false;
  overview->trigger();
  if (!single->isVisible()) {
    std::fprintf(stderr, "qbem-screenshots: the one-figure Overview run of the big grid failed\n");
    return false;
  }
  qbem::ui::PictureView* picture = single->pictureView(1);
  if (const qbem::MapDescription* drawn = single->model().PeekPicture(1).map()) {
    const auto& to = drawn->to_picture;  // grid place (130, 115), where the map shows it
    const QPointF user(to[0] * 130 + to[1] * 115 + to[2], to[3] * 130 + to[4] * 115 + to[5]);
    mouse(picture, QEvent::MouseMove, picture->widgetAt(user), Qt::NoButton);
  }
  ok = save(single, folder, "single-readout.png") && ok;
  model.SelectOption(qbem::OptionButton::Option1);
  return ok;
}

int main(int argc, char** argv) {
  // The view options of the shots stay out of the user's settings: a scratch settings folder.
  QTemporaryDir settings_home;
  if (settings_home.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_home.path()));
  QApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: qbem-screenshots OUTPUT_FOLDER FIELD_FILE [BIG_FIELD_FILE]\n");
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
    qbem::FigureMode kind;
    const char* name;
  } modes[] = {{qbem::OptionButton::Option9, qbem::FigureMode::kOne, "single-figure.png"},
               {qbem::OptionButton::Option1, qbem::FigureMode::kTwo, "double-figures.png"},
               {qbem::OptionButton::Option2, qbem::FigureMode::kSix, "six-figures.png"}};
  for (const Mode& mode : modes) {
    model.SelectOption(mode.option);
    // The two-figure shot shows the wireframe with its hidden lines removed.
    model.SetCheck(qbem::CheckBox::chkHiddenLine, mode.kind == qbem::FigureMode::kTwo ? 1 : 0);
    if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
      std::fprintf(stderr, "qbem-screenshots: the Overview run failed\n");
      return 1;
    }
    qbem::ui::FigureWindowView* view = em.figureWindow(mode.kind);
    view->sync();
    ok = save(view, folder, mode.name) && ok;
  }

  // The view options: the map in normalised dB, coloured by level, filled, labelled, with axes in
  // millimetres and a colour bar.
  model.SelectOption(qbem::OptionButton::Option1);
  model.SelectOption(qbem::OptionButton::Option8);
  model.SetCheck(qbem::CheckBox::chkHiddenLine, 0);
  model.SetCheck(qbem::CheckBox::chkDBTransformation, 1);
  const std::pair<qbem::TextBox, const char*> boxes[] = {
      {qbem::TextBox::txtAzimuthal, "180"},    {qbem::TextBox::txtElevation, "90"},
      {qbem::TextBox::txtLowerCutoff, "40"},   {qbem::TextBox::txtContour, "5"},
      {qbem::TextBox::txtLegendX, "x (mm)"},   {qbem::TextBox::txtLegendY, "y (mm)"},
      {qbem::TextBox::txtReducedRateX, "0.5"}, {qbem::TextBox::txtReducedRateY, "0.5"},
      {qbem::TextBox::txtRealValueX, "-15"},   {qbem::TextBox::txtRealValueY, "-15"}};
  for (const auto& [box, text] : boxes) model.SetText(box, text);
  em.viewSettings()->setOptions(qbem::ui::parseViewOptions("all"));
  if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
    std::fprintf(stderr, "qbem-screenshots: the Overview run with the view options failed\n");
    return 1;
  }
  qbem::ui::FigureWindowView* view = em.figureWindow(qbem::FigureMode::kTwo);
  view->sync();
  ok = save(view, folder, "view-options.png") && ok;

  // Six figures with the same view options: each map with its colour bar beside its drawing.
  model.SelectOption(qbem::OptionButton::Option2);
  if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
    std::fprintf(stderr, "qbem-screenshots: the six-figure run with the view options failed\n");
    return 1;
  }
  qbem::ui::FigureWindowView* six = em.figureWindow(qbem::FigureMode::kSix);
  six->sync();
  ok = save(six, folder, "six-colour-bars.png") && ok;
  model.SelectOption(qbem::OptionButton::Option1);

  // The wireframe coloured by height: "3D View" with Hidden Line, the same levels and colour bar.
  model.SelectOption(qbem::OptionButton::Option7);
  model.SetCheck(qbem::CheckBox::chkHiddenLine, 1);
  model.SetText(qbem::TextBox::txtAzimuthal, "225");
  model.SetText(qbem::TextBox::txtElevation, "45");
  em.viewSettings()->setOptions(qbem::ui::parseViewOptions("colour-by-level,colour-bar"));
  if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
    std::fprintf(stderr, "qbem-screenshots: the Overview run with the wireframe by height failed\n");
    return 1;
  }
  view->sync();
  ok = save(view, folder, "wireframe-by-height.png") && ok;
  if (argc == 4) ok = exploreShots(em, folder, argv[3]) && ok;
  // With QBEM_SCREENSHOT_FIELDS naming a file of several fields (an HDF5 or MATLAB file), the
  // chooser that opening it shows, shot while it waits for the user, then taking its second field.
  if (const QByteArray fields = qgetenv("QBEM_SCREENSHOT_FIELDS"); !fields.isEmpty()) {
    QTimer::singleShot(200, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* chooser = qobject_cast<QInputDialog*>(widget);
        if (chooser == nullptr || !chooser->isVisible()) continue;
        ok = save(chooser, folder, "choose-field.png") && ok;
        const QStringList items = chooser->comboBoxItems();
        chooser->setTextValue(items.value(1));
        chooser->accept();
      }
    });
    em.openGivenFile(QString::fromLocal8Bit(fields));
    ok = save(&em, folder, "chosen-field.png") && ok;
  }
  return ok ? 0 : 1;
}
