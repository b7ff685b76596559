/*
 * Converts view options between a comma-separated list of words, the flags of ViewOptions and
 * boolean values in a QSettings. One table pairs words with flags, and parsing, printing, loading
 * and saving all walk it, so an entry added there reaches all four. The word dense-wireframes
 * stands outside the table because it clears a flag instead of setting one.
 */
#include "render/view_options.h"

#include <QSettings>
#include <array>
#include <utility>

#include "core/error.h"

namespace qbem::ui {
namespace {

using Flag = bool ViewOptions::*;
// The order here is the order of the words in viewOptionsText and in the error message. The words
// also form the settings keys, so renaming one loses sight of the value stored under the old key.
constexpr std::array<std::pair<std::string_view, Flag>, 6> kWords = {{
    {"colour-by-level", &ViewOptions::colour_by_level},
    {"colour-bar", &ViewOptions::colour_bar},
    {"labels", &ViewOptions::labels},
    {"filled", &ViewOptions::filled},
    {"axes", &ViewOptions::axes},
    {"thin-wireframes", &ViewOptions::thin_wireframes},
}};
constexpr std::string_view kDenseWireframes = "dense-wireframes";  // every line of a wireframe

std::string_view trimmed(std::string_view word) {
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
  return word;
}

QString settingsKey(std::string_view word) {
  return QStringLiteral("view/") + QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
}

}  // namespace

ViewOptions parseViewOptions(std::string_view list) {
  ViewOptions options;
  if (trimmed(list).empty()) return options;
  // Set before any word is read, so the list "labels" gives both labels and thin_wireframes.
  options.thin_wireframes = true;
  bool dense = false;
  while (true) {
    const std::size_t comma = list.find(',');
    // Without a comma the whole rest is the word. An empty word, as in "axes,,labels" or after a
    // trailing comma, matches nothing and throws.
    const std::string_view word = trimmed(list.substr(0, comma));
    bool known = false;
    if (word == kDenseWireframes) {
      dense = true;
      known = true;
    }
    if (word == "all") {
      for (const auto& [name, flag] : kWords) options.*flag = true;
      known = true;
    }
    for (const auto& [name, flag] : kWords) {
      if (word == name) {
        options.*flag = true;
        known = true;
      }
    }
    if (!known) {
      std::string names;
      for (const auto& [name, flag] : kWords)
        names += std::string(names.empty() ? "" : ", ") + std::string(name);
      names += ", " + std::string(kDenseWireframes);
      throw Error("\"" + std::string(word) + "\" is not a view option; the view options are " + names +
                  " (or all), separated by commas");
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // Applied after the loop so that the order of the words does not matter: "dense-wireframes,all"
  // and "all,dense-wireframes" both end with thinning off.
  if (dense) options.thin_wireframes = false;
  return options;
}

std::string viewOptionsText(const ViewOptions& options) {
  std::string text;
  for (const auto& [name, flag] : kWords) {
    if (!(options.*flag)) continue;
    if (!text.empty()) text += ',';
    text += name;
  }
  return text;
}

ViewOptions loadViewOptions(QSettings& settings) {
  ViewOptions options;
  for (const auto& [name, flag] : kWords) {
    // Dense wireframes are thinned in the windows unless the user turned it off.
    const bool start = flag == &ViewOptions::thin_wireframes;
    options.*flag = settings.value(settingsKey(name), start).toBool();
  }
  return options;
}

void saveViewOptions(QSettings& settings, const ViewOptions& options) {
  for (const auto& [name, flag] : kWords) settings.setValue(settingsKey(name), options.*flag);
}

}  // namespace qbem::ui
