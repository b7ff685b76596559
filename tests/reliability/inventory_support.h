#pragma once
// The hostile-input inventory's fixture: a main window after Load with a good run behind it (a
// small field, one figure, hidden lines, Write checked, so the pictures are drawn and the export
// files exist), and a snapshot of everything a refused run must leave alone.
//
// What "unchanged" covers. Pictures (scales and display lists of every picture of the three
// windows, their loaded and visible states, their labels) and every file of the scratch folder, for any
// refusal. The Session's groups but its settings (the sampled field, the view, the export state,
// the loop counters) as well when the refusal comes before the field data are taken in: a run refused later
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
#include "support/field_file_writer.h"
#include "support/test_files.h"

namespace qbem::testing {

// A smooth bump on an n x n grid, one "re,im" pair a line with CR LF.
inline std::string BumpFieldText(int n) {
  const double c = (n + 1) / 2.0;
  return FieldFileText(n,
                       [c](int i, int j) {
                         const double r2 = ((i - c) * (i - c) + (j - c) * (j - c)) / (c * c);
                         return std::pair(std::exp(-3 * r2), 0.25 * std::exp(-2 * r2));
                       },
                       {.first_item = std::to_string(n)});
}

// The Session's groups that a run writes (its settings are the user's edits and stay out), compared
// whole with ==, so no field of a group can be missed.
struct SessionResults {
  SampledField field;
  ViewState view;
  ExportState exports;
  LoopCounters counters;
  friend bool operator==(const SessionResults&, const SessionResults&) = default;
};

// The groups of `after` that differ from `before`, or "" when none does.
inline std::string ChangedGroups(const SessionResults& before, const SessionResults& after) {
  std::string changed;
  if (!(after.field == before.field)) changed += "sampled field ";
  if (!(after.view == before.view)) changed += "view ";
  // A run clears FieldReadKey before it reads, so that a reading that fails half way can never
  // be taken for the field held; the next run then reads the file again. The rest must stay.
  ExportState exports = after.exports;
  exports.FieldReadKey = before.exports.FieldReadKey;
  if (!(exports == before.exports)) changed += "export state ";
  if (!(after.counters == before.counters)) changed += "loop counters ";
  return changed;
}

struct RunState {
  SessionResults results;  // the Session's groups but its settings
  std::string pictures;    // every picture's scale and display list, and the windows' states
  std::string labels;      // the windows' labels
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

  SessionResults Results() const { return {session, session, session, session}; }

  std::string Pictures() const {
    std::string out;
    for (const FigureWindow* w : {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs}) {
      out += w->loaded() ? "loaded " : "unloaded ";
      out += w->visible() ? "visible\n" : "hidden\n";
      for (int n = 1; n <= w->picture_count(); ++n) {
        const Picture& p = w->PeekPicture(n);
        const UserScale& sc = p.scale();
        out += "scale " + NumberToText(sc.left) + " " + NumberToText(sc.top) + " " + NumberToText(sc.right) +
               " " + NumberToText(sc.bottom) + ", " + std::to_string(p.segment_count()) + " segments, hash ";
        uint64_t hash = 1469598103934665603u;  // FNV-1a over the segments' bytes
        for (const Segment& seg : p.ExpandSegments()) {
          const float v[4] = {seg.x1, seg.y1, seg.x2, seg.y2};
          const auto* bytes = reinterpret_cast<const unsigned char*>(v);
          for (std::size_t k = 0; k < sizeof v; ++k) hash = (hash ^ bytes[k]) * 1099511628211u;
          for (unsigned char c : {seg.colour.r, seg.colour.g, seg.colour.b})
            hash = (hash ^ c) * 1099511628211u;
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
        for (const Segment& s : w->PeekPicture(n).ExpandSegments()) {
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
