#pragma once
// What a frame of the viewer (a turn, a phase step, an animation's picture) asks of its run: the
// field kept while the file and its reading settings are unchanged, no busy pointer, the cores of
// the window's runs, and the phase it shows; and the controls that draw one figure window's mode.

#include "core/controls.h"
#include "core/phase.h"
#include "overview/figures.h"
#include "overview/overview.h"

namespace qbem::ui {

class FrameHooks final : public OverviewHooks {
 public:
  FrameHooks(int threads, FieldView view) : threads_(threads), view_(view) {}
  int WorkerThreads() const override { return threads_; }
  bool ReuseReadField() const override { return true; }
  FieldView FieldViewOfRun() const override { return view_; }
  void SetFieldView(FieldView view) { view_ = view; }

 private:
  int threads_;
  FieldView view_;
};

}  // namespace qbem::ui
