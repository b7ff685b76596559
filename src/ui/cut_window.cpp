/*
 * Samples cuts through a field, plots them and links the pointer over the plot to a readout and a
 * place on the grid. Requests and their sampled profiles are kept in two lists; the Session is
 * passed in for each sampling and not stored, so the plot follows a new run when refresh() is
 * called. The plot widget borrows the profiles and sends pointer moves to pointAt(), which picks a
 * point and hands it to showPoint() for the marker, the text and the signal. Saving works from the
 * profiles already sampled.
 */
#include "ui/cut_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <new>

#include "core/error.h"
#include "export/data_export.h"
#include "render/cut_plot.h"
#include "render/fonts.h"

namespace qbem::ui {

// The plot itself: paints the cuts with the marker, and reports the pointer's place.
class CutPlotView : public QWidget {
 public:
  // Mouse tracking is needed because Qt otherwise sends move events only while a button is held.
  // WA_OpaquePaintEvent tells Qt not to clear the background, so paintEvent() must cover the whole
  // widget itself, which its white fill does.
  CutPlotView(CutWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("cutPlot"));
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  std::optional<CutMarker> marker;
  // Borrowed from the window's profiles_ member. The pointer stays good when that vector is
  // refilled or assigned anew, but the marker holds indices into it and so has to be reset when
  // the list shrinks.
  const std::vector<CutProfile>* profiles = nullptr;
  QString caption;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (profiles != nullptr) paintCutPlot(painter, *profiles, size(), caption, marker);
  }
  void mouseMoveEvent(QMouseEvent* event) override { window_.pointAt(event->position()); }
  // A NaN place stands for "no pointer": pointAt() finds x not finite and clears the marker and
  // the readout.
  void leaveEvent(QEvent*) override { window_.pointAt(QPointF(qQNaN(), qQNaN())); }

 private:
  CutWindow& window_;
};

CutWindow::CutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("CutWindow"));
  setWindowTitle(QStringLiteral("Cut"));
  setFont(gothicFont(9));
  plot_ = new CutPlotView(*this, this);
  plot_->profiles = &profiles_;
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("cutReadout"));
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* picture = new QPushButton(QStringLiteral("Save Picture As..."), this);
  picture->setObjectName(QStringLiteral("cutSavePicture"));
  auto* csv = new QPushButton(QStringLiteral("Save CSV As..."), this);
  csv->setObjectName(QStringLiteral("cutSaveCsv"));
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  clear->setObjectName(QStringLiteral("cutClear"));
  connect(picture, &QPushButton::clicked, this, [this] { saveWithDialog(false); });
  connect(csv, &QPushButton::clicked, this, [this] { saveWithDialog(true); });
  connect(clear, &QPushButton::clicked, this, &CutWindow::clearCuts);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(readout_, 1);
  buttons->addWidget(picture);
  buttons->addWidget(csv);
  buttons->addWidget(clear);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(plot_, 1);
  layout->addLayout(buttons);
  resize(640, 420);
  // The default way to ask for a file; setSaveDialog() can replace it, so saveWithDialog() has to
  // go through this member.
  save_dialog_ = [this](const QString& title, const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(this, title, proposed, filter);
  };
}

CutWindow::~CutWindow() = default;

void CutWindow::addCut(const CutRequest& request, const Session& session) {
  // The path is worked out before either list grows, so a request that CutPathOf() rejects leaves
  // the window as it was.
  const CutPath path = CutPathOf(session, request);
  requests_.push_back(request);
  std::string name = CutName(request);
  // The number is the length of the request list with this one in it, presets counted too: a drawn
  // cut added after two presets gets 3.
  if (request.preset == CutPreset::kDrawn) name += std::to_string(requests_.size());
  profiles_.push_back(SampleCut(session, path, name));
  plot_->marker.reset();
  plot_->update();
  emit cutsChanged();
}

void CutWindow::clearCuts() {
  requests_.clear();
  profiles_.clear();
  plot_->marker.reset();
  readout_->clear();
  plot_->update();
  // Tells listeners to take their marker away, since the point it stood for is gone.
  emit markerMoved(std::nullopt);
  emit cutsChanged();
}

void CutWindow::refresh(const Session& session, const std::string& value_caption) {
  caption_ = value_caption;
  plot_->caption = QString::fromStdString(value_caption);
  std::vector<CutRequest> kept;
  std::vector<CutProfile> profiles;
  QString dropped;
  for (std::size_t k = 0; k < requests_.size(); ++k) {
    try {
      const CutPath path = CutPathOf(session, requests_[k]);
      kept.push_back(requests_[k]);
      // The name given when the cut was added is passed on, so a drawn cut keeps its number even
      // when a cut before it is dropped.
      profiles.push_back(SampleCut(session, path, profiles_[k].name));
    } catch (const Error& e) {
      // Each failure overwrites the one before, so with several failures the readout shows the
      // last message. With none the text stays empty, which clears the readout.
      dropped = QString::fromStdString(e.what());
    }
  }
  requests_ = std::move(kept);
  profiles_ = std::move(profiles);
  plot_->marker.reset();
  readout_->setText(dropped);
  plot_->update();
  emit cutsChanged();
}

QString CutWindow::readoutText() const {
  return readout_->text();
}

void CutWindow::pointAt(QPointF plot_point) {
  if (profiles_.empty() || !std::isfinite(plot_point.x())) {
    showPoint(-1, nullptr);
    return;
  }
  // The frame is made from the same profiles and widget size as the painting, so pointer
  // coordinates can be turned into positions along the cuts.
  const CutPlotFrame frame = cutPlotFrame(profiles_, plot_->size());
  const double position = frame.positionAt(plot_point.x());
  // Of the cuts' points at the pointer's place along them, the one drawn nearest the pointer.
  int best = -1;
  const CutPoint* best_point = nullptr;
  double best_distance = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < profiles_.size(); ++k) {
    const CutPoint* point = NearestCutPoint(profiles_[k], position);
    if (point == nullptr) continue;
    // Only the vertical distance counts, as the points were already picked by position. With the
    // pointer at y = 100 and points drawn at 90 and 130, the distances are 10 and 30 and the first
    // cut wins; on a tie the earlier cut stays.
    const double distance = std::abs(frame.at(point->position, point->value).y() - plot_point.y());
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(k);
      best_point = point;
    }
  }
  // When no cut gave a point, best_point is still null and showPoint() clears the display.
  showPoint(best, best_point);
}

void CutWindow::showPoint(int profile, const CutPoint* point) {
  if (point == nullptr) {
    plot_->marker.reset();
    readout_->clear();
    emit markerMoved(std::nullopt);
  } else {
    const CutProfile& p = profiles_[static_cast<std::size_t>(profile)];
    // The index comes from pointer subtraction, so `point` must lie inside this profile's own
    // points; a copy of the point would not do.
    plot_->marker = CutMarker{profile, static_cast<std::size_t>(point - p.points.data())};
    readout_->setText(QString::fromStdString(CutReadoutText(p, *point)));
    emit markerMoved(std::pair{point->x, point->y});
  }
  plot_->update();
}

std::vector<std::vector<std::pair<double, double>>> CutWindow::cutPaths() const {
  std::vector<std::vector<std::pair<double, double>>> paths;
  for (const CutProfile& profile : profiles_) {
    std::vector<std::pair<double, double>> line;
    for (const CutPoint& p : profile.points) line.emplace_back(p.x, p.y);
    paths.push_back(std::move(line));
  }
  return paths;
}

void CutWindow::savePicture(const QString& path) const {
  // The picture takes the plot's present size on screen, and the marker is not passed on.
  saveCutPlot(profiles_, path, plot_->size(), QString::fromStdString(caption_));
}

std::vector<std::string> CutWindow::saveCsv(const QString& path) const {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string chosen = path.toStdString();
  for (const CutProfile& profile : profiles_) {
    std::string name = chosen;
    if (profiles_.size() > 1) {
      // With several cuts, the text from the last ".csv" on is replaced: "out.csv" and a cut named
      // "x" give "out_x.csv", and so does plain "out". A single cut is written under the chosen
      // name unchanged.
      const std::size_t dot = name.rfind(".csv");
      name = (dot == std::string::npos ? name : name.substr(0, dot)) + "_" + profile.name + ".csv";
    }
    files.emplace_back(name, CutCsv(profile));
  }
  // The text of every cut is ready before the one call that writes them all.
  WriteFilesTogether(files);
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.first);
  return paths;
}

void CutWindow::saveWithDialog(bool csv) {
  if (profiles_.empty()) return;
  // Without a stem the proposed names are "field_cut.csv" and "field_cut.png".
  const QString stem = (stem_.isEmpty() ? QStringLiteral("field") : stem_) + QStringLiteral("_cut");
  const QString path = csv ? save_dialog_(QStringLiteral("Save CSV As"), stem + QStringLiteral(".csv"),
                                          QStringLiteral("CSV (*.csv)"))
                           : save_dialog_(QStringLiteral("Save Picture As"), stem + QStringLiteral(".png"),
                                          QStringLiteral("Pictures (*.png *.svg *.pdf)"));
  if (path.isEmpty()) return;
  // Failures become message boxes here because this runs from a button's signal, and Qt does not
  // support exceptions passing out of a slot.
  try {
    if (csv) {
      saveCsv(path);
    } else {
      savePicture(path);
    }
  } catch (const Error& e) {
    QMessageBox::warning(this, QStringLiteral("Quenby EM"), QString::fromStdString(e.what()));
  } catch (const std::bad_alloc&) {
    QMessageBox::warning(
        this, QStringLiteral("Quenby EM"),
        QStringLiteral("Cannot write the file \"%1\": there is not enough memory for it").arg(path));
  }
}

}  // namespace qbem::ui
