#pragma once
// A platform that answers the file dialog from a script and records every request.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/platform.h"

namespace qbem::testing {

class FakePlatform : public Platform {
 public:
  std::optional<std::string> ShowOpenDialog(const FileDialogState& dialog) override {
    dialogs.push_back(dialog);
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowHelpContents(const std::string& help_file) override { help.push_back(help_file); }
  void ShowAbout() override { ++about; }
  void Exit() override { ++exits; }
  void ShowStatus(const std::string& message) override { status.push_back(message); }
  void ShowMessage(const std::string& message) override { boxes.push_back(message); }
  void SetBusyPointer(bool busy) override { pointer.push_back(busy); }
  // Folder and save dialogs answer from `places`; the problems stated before a folder is asked
  // for are kept in `problems`.
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&,
                                          const std::string& problem) override {
    if (!problem.empty()) problems.push_back(problem);
    return NextPlace();
  }
  std::optional<std::string> ShowSaveDialog(const std::string&, const std::string&,
                                            std::string_view) override {
    return NextPlace();
  }
  bool WritesGnuplotScripts() const override { return gnuplot_scripts; }
  // The field chooser answers from `choices` (nullopt for a cancel), and keeps the lists it was shown.
  std::optional<std::string> ChooseItem(const std::string&, const std::string&,
                                        const std::vector<std::string>& items) override {
    offered.push_back(items);
    if (choices.empty()) return std::nullopt;
    std::optional<std::string> answer = choices.front();
    choices.pop_front();
    return answer;
  }
  std::optional<std::string> NextPlace() {
    if (places.empty()) return std::nullopt;
    std::optional<std::string> answer = places.front();
    places.pop_front();
    return answer;
  }

  // The next dialog answers: a path, or nullopt for a cancel (also when none is left).
  std::deque<std::optional<std::string>> answers;
  std::vector<FileDialogState> dialogs;
  std::deque<std::optional<std::string>> places;
  std::deque<std::optional<std::string>> choices;
  std::vector<std::vector<std::string>> offered;
  std::vector<std::string> help, status, boxes, problems;
  std::vector<bool> pointer;
  int about = 0, exits = 0;
  bool gnuplot_scripts = false;  // the Export Data dialog's check box
};

}  // namespace qbem::testing
