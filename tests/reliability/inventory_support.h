#pragma once
// The hostile-input inventory's fixture: a main window after Load with a good run behind it (a
// small field, one figure, hidden lines, Write checked, so the pictures are drawn and the export
// files exist), and a snapshot of everything a refused run must leave alone.
//
// What "unchanged" covers. Pictures (scales and display lists of every picture of the three
// windows, their loaded and visible states, their labels) and every file of the scratch folder, for any
// refusal. The Session's results (grids, extremes, levels, texts, projection, visibility, export
// state) as well when the refusal comes before the field data are taken in: a run refused later
// (a contour step, a height factor, an export file) holds the new reading, which no picture,
// label or file shows. The settings that the boxes' change handling mirrors into the Session are
// the user's edits and are not part of the snapshot.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "core/number.h"
#include "core/session.h"
#include "mainwindow/main_window_model.h"
#include "overview/figures.h"
#include "overview/overview.h"
#include "reliability/reliability_support.h"
#include "support/test_files.h"

namespace qbem::testing {

// A smooth bump on an n x n grid, one "re,im" pair a line with CR LF.
inline std::string BumpFieldText(int n) {
  std::string text = std::to_string(n) + "," + std::to_string(n) + "\r\n";
  const double c = (n + 1) / 2.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double r2 = ((i - c) * (i - c) + (j - c) * (j - c)) / (c * c);
      text += NumberToText(std::exp(-3 * r2)) + "," + NumberToText(0.25 * std::exp(-2 * r2)) + "\r\n";
    }
  }
  return text;
}

struct RunState {
  std::string results;   // the Session's results
  std::string pictures;  // every picture's scale and display list, and the windows' states
  std::string labels;    // the windows' labels
  std::map<std::string, std::string> files;
};

class InventoryRun {
 public:
  static constexpr int kGoodSize = 9;

  InventoryRun() : model(session) {
    model.Load();
    good_field = folder.Write("good.ex", BumpFieldText(kGoodSize));
    model.SetText(TextBox::txtInputFileName, good_field);
    model.SetText(TextBox::txtDataXY, std::to_string(kGoodSize));
    model.SetText(TextBox::txtOutputFileName, folder.PathOf("goodex"));
    model.SetText(TextBox::txtParameterFileName, folder.PathOf("goodex.plc"));
    model.SetText(TextBox::txtLowerCutoff, "40");
    model.SelectOption(OptionButton::Option9);
    model.SetCheck(CheckBox::chkHiddenLine, 1);
    model.SetCheck(CheckBox::Check10, 1);
    Run();
  }

  void Run(OverviewMode mode = OverviewMode::kExporting) {
    Overview(session, model.controls(), figures, mode);
  }

  RunState Take() const { return {Results(), Pictures(), Labels(), folder.Contents()}; }

  std::string Results() const {
    const Session& s = session;
    std::string out;
    const auto add = [&out](double v) {
      out += NumberToText(v);
      out += ' ';
    };
    const auto grid = [&](const auto& g) {
      out += "[";
      const std::size_t cells = g.allocated() ? (g.upper_i() + 1) * g.stride() : 0;
      for (std::size_t k = 0; k < cells; ++k) add(g.data()[k]);
      out += "]\n";
    };
    const auto line = [&](const auto& g) {
      out += "[";
      for (std::size_t k = 0; g.allocated() && k <= g.upper(); ++k) add(g(k));
      out += "]\n";
    };
    grid(s.ZData);
    grid(s.ProjectedX);
    grid(s.ProjectedY);
    grid(s.VisibilityTable);
    line(s.GridX);
    line(s.GridY);
    for (double v : {static_cast<double>(s.PointsX), static_cast<double>(s.PointsY), static_cast<double>(s.EndX),
                     static_cast<double>(s.EndY), static_cast<double>(s.ZMax), static_cast<double>(s.ZMin),
                     static_cast<double>(s.MaxI), static_cast<double>(s.MaxJ), s.LevelTop,
                     static_cast<double>(s.LevelBottom), s.LinearCutoff, static_cast<double>(s.PlotMin),
                     static_cast<double>(s.PlotMax), static_cast<double>(s.LineCount),
                     static_cast<double>(s.ViewM11), static_cast<double>(s.ViewM22), s.ViewM33}) {
      add(v);
    }
    out += s.AxisMinText + "|" + s.AxisMaxText + "|" + s.ScaledMinText + "|" + s.ScaledMaxText + "|" +
           s.XYFilePath + "|" + s.PlotParamFilePath + "|" + s.AxisRangeLine;
    return out;
  }

  std::string Pictures() const {
    std::string out;
    for (const FigureWindow* w : {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs}) {
      out += w->loaded() ? "loaded " : "unloaded ";
      out += w->visible() ? "visible\n" : "hidden\n";
      for (int n = 1; n <= w->picture_count(); ++n) {
        const Picture& p = w->PeekPicture(n);
        const UserScale& sc = p.scale();
        out += "scale " + NumberToText(sc.left) + " " + NumberToText(sc.top) + " " + NumberToText(sc.right) +
               " " + NumberToText(sc.bottom) + ", " + std::to_string(p.segments().size()) + " segments, hash ";
        uint64_t hash = 1469598103934665603u;  // FNV-1a over the segments' bytes
        for (const Segment& seg : p.segments()) {
          const float v[4] = {seg.x1, seg.y1, seg.x2, seg.y2};
          const auto* bytes = reinterpret_cast<const unsigned char*>(v);
          for (std::size_t k = 0; k < sizeof v; ++k) hash = (hash ^ bytes[k]) * 1099511628211u;
          for (unsigned char c : {seg.colour.r, seg.colour.g, seg.colour.b}) hash = (hash ^ c) * 1099511628211u;
        }
        out += std::to_string(hash) + "\n";
      }
    }
    return out;
  }

  std::string Labels() const {
    std::string out;
    for (const FigureWindow* w : {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs}) {
      for (const FigureLabel& label : w->labels()) out += label.name + "=" + label.caption + "\n";
    }
    return out;
  }

  // True when every segment of every picture has finite ends.
  bool PicturesFinite() const {
    for (const FigureWindow* w : {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs}) {
      for (int n = 1; n <= w->picture_count(); ++n) {
        for (const Segment& s : w->PeekPicture(n).segments()) {
          if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2))
            return false;
        }
      }
    }
    return true;
  }

  ScratchFolder folder;
  Session session;
  MainWindowModel model;
  Figures figures;
  std::string good_field;
};

}  // namespace qbem::testing
