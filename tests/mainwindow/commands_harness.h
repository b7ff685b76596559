#pragma once
// The main window's model and commands over a fake platform, with a scratch folder: what the
// command tests drive. A fixture derives from it beside ::testing::Test and loads the model in
// its SetUp.

#include "fake_platform.h"
#include "mainwindow/commands.h"
#include "mainwindow/main_window_model.h"
#include "overview/figures.h"
#include "support/test_files.h"

namespace qbem::testing {

struct CommandsHarness {
  Session session;
  MainWindowModel model{session, PathCase::kKeep};
  Figures figures;
  FakePlatform platform;
  MainWindowCommands commands{model, figures, platform};
  ScratchFolder dir;
};

}  // namespace qbem::testing
