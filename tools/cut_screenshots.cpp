// qbem-cut-screenshots: the pictures of the cut tool and the phase for the README and the help,
// from a TE21 field (made by qbem-genfield): the Cut window with two cuts beside the two-figure
// window whose map shows them, and the two-figure window at three phases of the cycle side by side;
// with a third file, a field whose polarisation turns about the axis, its phase angle with a circle
// cut round the centre. Used by tools/cut_screenshots.sh.
//
//   qbem-cut-screenshots OUTPUT_FOLDER TE21_FIELD_FILE [TURNING_FIELD_FILE]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <vector>

#include "analysis/cut.h"
#include "core/session.h"
#include "mainwindow/file_names.h"
#include "overview/figures.h"
#include "shot_files.h"
#include "ui/cut_window.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/phase_control.h"
#include "ui/view_settings.h"

namespace {

using qbem::shots::WithTitleBar;

// Pictures side by side on the desktop's grey, with a caption under each when given.
QImage sideBySide(const std::vector<QImage>& images, const std::vector<QString>& captions = {}) {
  int width = 8, height = 0;
  for (const QImage& image : images) {
    width += image.width() + 8;
    height = std::max(height, image.height());
  }
  const int caption = captions.empty() ? 0 : 22;
  QImage out(width, height + 16 + caption, QImage::Format_RGB32);
  out.fill(QColor(200, 200, 200));
  QPainter painter(&out);
  int x = 8;
  for (std::size_t k = 0; k < images.size(); ++k) {
    painter.drawImage(x, 8, images[k]);
    if (k < captions.size()) {
      painter.drawText(QRect(x, 8 + height, images[k].width(), caption), Qt::AlignCenter, captions[k]);
    }
    x += images[k].width() + 8;
  }
  return out;
}

bool save(const QImage& image, const QString& folder, const char* name) {
  return qbem::shots::SavePicture("qbem-cut-screenshots", image, folder, name);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir settings_home;  // the shots' phase and options stay out of the user's settings
  if (settings_home.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_home.path()));
  QApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: qbem-cut-screenshots OUTPUT_FOLDER TE21_FIELD_FILE [TURNING_FIELD_FILE]\n");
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
    qbem::DeriveFileNames(model, argv[2], qbem::FindForm::kFull);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qbem-cut-screenshots: %s\n", error.what());
    return 1;
  }
  // "Real part", not normalised, two figures with Hidden Line, a contour every 0.05.
  model.SelectOption(qbem::OptionButton::Option4);
  model.SelectOption(qbem::OptionButton::Option1);
  model.SetCheck(qbem::CheckBox::chkNormalization, 0);
  model.SetCheck(qbem::CheckBox::chkHiddenLine, 1);
  model.SetText(qbem::TextBox::txtContour, "0.05");
  model.SetText(qbem::TextBox::txtHeightFactor, "40");
  em.phaseControl()->setPhase(0);
  if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
    std::fprintf(stderr, "qbem-cut-screenshots: the Overview run failed\n");
    return 1;
  }
  qbem::ui::FigureWindowView* view = em.figureWindow(qbem::FigureMode::kTwo);
  const auto settle = [&] {
    QTest::qWait(200);
    view->sync();
  };

  // Three phases of the cycle: the pattern turns its sign through the cycle.
  std::vector<QImage> phases;
  for (double phase : {0.0, 60.0, 120.0}) {
    em.phaseControl()->setPhase(phase);
    settle();
    phases.push_back(WithTitleBar(view));
  }
  bool ok = save(sideBySide(phases, {QStringLiteral("phase 0°"), QStringLiteral("phase 60°"),
                                     QStringLiteral("phase 120°")}),
                 folder, "phases-te21.png");

  // Two cuts through the centre, along x and at 45 degrees, with the Cut window's pointer on one.
  em.phaseControl()->setPhase(0);
  settle();
  qbem::ui::CutWindow* cuts = em.cutWindow();
  qbem::CutRequest diagonal{qbem::CutPreset::kAtAngle};
  diagonal.degrees = 45;
  em.findChild<QAction*>(QStringLiteral("miCutAlongX"))->trigger();
  try {
    cuts->addCut(diagonal, session);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qbem-cut-screenshots: %s\n", error.what());
    return 1;
  }
  cuts->show();
  cuts->resize(560, 360);
  settle();
  cuts->pointAt(QPointF(cuts->width() * 0.3, 120));
  settle();
  ok = save(sideBySide({WithTitleBar(view), WithTitleBar(cuts)}), folder, "cut-window.png") && ok;
  if (argc < 4) return ok ? 0 : 1;

  // The phase angle of the turning field, coloured by level on a filled map, with a circle cut.
  em.findChild<QAction*>(QStringLiteral("miClearCuts"))->trigger();
  try {
    qbem::DeriveFileNames(model, argv[3], qbem::FindForm::kFull);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qbem-cut-screenshots: %s\n", error.what());
    return 1;
  }
  model.SetText(qbem::TextBox::txtContour, "30");
  model.SetText(qbem::TextBox::txtHeightFactor, "0.1");
  em.phaseControl()->setPhaseAngle(true);
  em.viewSettings()->setOptions(
      qbem::ui::ViewOptions{.colour_by_level = true, .colour_bar = true, .filled = true});
  if (!em.commands().Overview(qbem::OverviewMode::kDisplay)) {
    std::fprintf(stderr, "qbem-cut-screenshots: the Overview run of the phase angle failed\n");
    return 1;
  }
  settle();
  qbem::CutRequest circle{qbem::CutPreset::kCircle};
  circle.radius = 15;
  try {
    cuts->addCut(circle, session);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qbem-cut-screenshots: %s\n", error.what());
    return 1;
  }
  em.findChild<QAction*>(QStringLiteral("miCutAlongX"))->trigger();
  settle();
  ok = save(sideBySide({WithTitleBar(view), WithTitleBar(cuts)}), folder, "phase-angle-te11.png") && ok;
  return ok ? 0 : 1;
}
