#include "app/batch_options.h"

#include <algorithm>
#include <array>

#include "core/number.h"

namespace qbem::batch {
namespace {

constexpr std::string_view kUsage = "usage: qbem-batch RUN.plc [options]";

int WholeNumber(std::string_view option, std::string_view value, int low, int high) {
  const double n = TextToNumber(std::string(value));
  if (!(n >= low && n <= high && n == static_cast<int>(n))) {
    throw UsageError(std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + std::string(value) + "\"");
  }
  return static_cast<int>(n);
}

const std::array kOptions = {
    Option{"--png", "DIR", "write the shown figure windows as PNG pictures into DIR",
           [](BatchOptions& o, std::string_view v) { o.png_dir = v; }},
    Option{"--svg", "DIR", "write the shown figure windows as SVG pictures into DIR",
           [](BatchOptions& o, std::string_view v) { o.svg_dir = v; }},
    Option{"--view", "LIST",
           "view options of the pictures, comma-separated: colour-by-level, colour-bar, labels, filled, axes (or all)",
           [](BatchOptions& o, std::string_view v) { o.view = v; }},
    Option{"--threads", "N", "threads of the hidden-line test (0, the default: as many as the grid keeps busy)",
           [](BatchOptions& o, std::string_view v) { o.threads = WholeNumber("--threads", v, 0, 1024); }},
    Option{"--help", "", "print this list and exit", [](BatchOptions& o, std::string_view) { o.help = true; }},
    Option{"--version", "", "print the version and exit",
           [](BatchOptions& o, std::string_view) { o.version = true; }},
};

const Option* Find(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

std::span<const Option> OptionTable() { return kOptions; }

std::string_view UsageLine() { return kUsage; }

std::string HelpText() {
  std::string text = std::string(kUsage) + "\n\nRuns the parameter file RUN.plc as File > Open and the button "
                     "\"Overview\" would, without windows.\n\noptions:\n";
  std::size_t width = 0;
  for (const Option& option : kOptions) width = std::max(width, option.name.size() + 1 + option.argument.size());
  for (const Option& option : kOptions) {
    std::string head(option.name);
    if (!option.argument.empty()) head.append(" ").append(option.argument);
    text.append("  ").append(head).append(width - head.size() + 2, ' ').append(option.help).append("\n");
  }
  return text;
}

BatchOptions ParseCommandLine(int argc, const char* const* argv) {
  BatchOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (!word.starts_with("-") || word == "-") {
      if (!options.input.empty()) throw UsageError("unexpected argument \"" + std::string(word) + "\"");
      options.input = word;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) throw UsageError("unexpected argument \"" + std::string(word) + "\"");
    std::string_view value;
    if (option->argument.empty()) {
      if (equals != std::string_view::npos) throw UsageError(std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (k + 1 < argc) {
      value = argv[++k];
    } else {
      throw UsageError(std::string(name) + " needs a value (" + std::string(option->argument) + ")");
    }
    option->apply(options, value);
  }
  if (options.input.empty() && !options.help && !options.version) throw UsageError("no parameter file given");
  return options;
}

}  // namespace qbem::batch
