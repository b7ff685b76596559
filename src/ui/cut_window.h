#pragma once
// CutWindow: the "Cut" window. It plots the cuts the user asked for (the presets of the Cut menu,
// or a Ctrl+left drag on a contour map) through the field of the last run, each in its colour with
// a legend, and follows every run: after a run or a frame the window samples its cuts again from
// the Session, so a change of the quantity, the transformation or the phase shows at once. The
// pointer over the plot shows the readout of the nearest point of the nearest cut, and the window
// tells where that point lies on the grid, for the marker on the maps. Its buttons save the plot
// as PNG, SVG or PDF and the cuts as CSV.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cut.h"
#include "core/session.h"

class QLabel;

namespace qbem::ui {

class CutPlotView;

class CutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CutWindow(QWidget* parent = nullptr);
  ~CutWindow() override;

  // Adds a cut and samples it from `session`; throws Error (and keeps the cuts it had) when the
  // cut cannot be taken on that grid.
  void addCut(const CutRequest& request, const Session& session);
  void clearCuts();
  // Samples every cut again; a cut the new grid cannot take is dropped, and the readout says so.
  void refresh(const Session& session, const std::string& value_caption);

  const std::vector<CutRequest>& requests() const { return requests_; }
  const std::vector<CutProfile>& profiles() const { return profiles_; }
  QString readoutText() const;
  // The readout as the pointer at this place of the plot (widget coordinates) gives it (tests).
  void pointAt(QPointF plot_point);
  // The paths of the cuts on the grid, in grid coordinates, in their colours' order.
  std::vector<std::vector<std::pair<double, double>>> cutPaths() const;

  // How Save asks for a file: title, proposed name and filter to a chosen path, empty for none.
  using SaveDialog = std::function<QString(const QString&, const QString&, const QString&)>;
  void setSaveDialog(SaveDialog dialog) { save_dialog_ = std::move(dialog); }
  void setFileStem(const QString& stem) { stem_ = stem; }
  // Writes the plot (PNG, SVG or PDF by the name) or every cut as CSV (one cut: `path`; several:
  // `path` with each cut's name before ".csv"). Throws Error.
  void savePicture(const QString& path) const;
  std::vector<std::string> saveCsv(const QString& path) const;

 signals:
  // The grid place of the point under the plot's pointer, or nullopt when it left the plot.
  void markerMoved(std::optional<std::pair<double, double>> grid_place);
  // The cuts changed (added, cleared, sampled again).
  void cutsChanged();

 private:
  void showPoint(int profile, const CutPoint* point);
  void saveWithDialog(bool csv);

  std::vector<CutRequest> requests_;
  std::vector<CutProfile> profiles_;
  std::string caption_;
  CutPlotView* plot_ = nullptr;
  QLabel* readout_ = nullptr;
  SaveDialog save_dialog_;
  QString stem_;
};

}  // namespace qbem::ui
