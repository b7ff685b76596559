/*
 * Cuts a dialog filter at its bars, taking a description and then a pattern on each pass.
 */
#include "mainwindow/platform.h"

namespace qbem {

std::vector<std::pair<std::string, std::string>> SplitFilter(std::string_view filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!filter.empty()) {
    const std::size_t bar = filter.find('|');
    const std::string_view description = filter.substr(0, bar);
    if (bar == std::string_view::npos) {
      // Without a bar, the remaining text is a description with an empty pattern.
      pairs.emplace_back(description, "");
      break;
    }
    filter.remove_prefix(bar + 1);
    const std::size_t end = filter.find('|');
    pairs.emplace_back(description, filter.substr(0, end));
    // The last pattern may lack its closing bar.
    filter.remove_prefix(end == std::string_view::npos ? filter.size() : end + 1);
  }
  return pairs;
}

}  // namespace qbem
