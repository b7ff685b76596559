#include "analysis/mode_files.h"

#include <cctype>
#include <filesystem>
#include <string_view>

namespace qbem {
namespace {

using modes::FieldComponent;

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Where the last component of the path starts ("/" or "\" separate components).
std::size_t NameStart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The siblings of a stem, each looked for in the preferred case first.
ModeFiles SiblingsOf(const std::string& stem, bool upper_first) {
  ModeFiles files;
  files.stem = stem;
  for (const FieldComponent c : modes::kFieldComponents) {
    const std::string lower(modes::ComponentExtension(c));
    const std::string upper = Upper(lower);
    for (const std::string& extension : upper_first ? std::array{upper, lower} : std::array{lower, upper}) {
      if (const std::string path = stem + "." + extension; IsFile(path)) {
        files.path[static_cast<std::size_t>(c)] = path;
        break;
      }
    }
  }
  return files;
}

bool IsUpper(std::string_view text) {
  return !text.empty() && std::isupper(static_cast<unsigned char>(text.back()));
}

}  // namespace

bool ModeFiles::Empty() const {
  return Count() == 0;
}

int ModeFiles::Count() const {
  int n = 0;
  for (const std::string& p : path) n += !p.empty();
  return n;
}

std::optional<modes::FieldComponent> ComponentOfFile(const std::string& path) {
  const std::size_t start = NameStart(path);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return std::nullopt;
  return modes::ComponentFromExtension(std::string_view(path).substr(dot + 1));
}

ModeFiles FindModeFiles(const std::string& name) {
  const std::size_t start = NameStart(name);
  std::string stem = name;
  // A component file, or a parameter file whose stem is then read as any other stem.
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot >= start) {
    const std::string_view extension = std::string_view(stem).substr(dot + 1);
    if (ComponentOfFile(stem)) return SiblingsOf(stem.substr(0, dot), IsUpper(extension));
    if (Upper(extension) == "PLC") stem.resize(dot);
  }
  // The stem itself, as the toolbar's Find File Name makes it.
  const bool upper = IsUpper(stem.substr(start));
  if (ModeFiles files = SiblingsOf(stem, upper); !files.Empty()) return files;
  // The stem with the extension's dot taken out: its last two letters name a component.
  if (stem.size() >= start + 3 &&
      modes::ComponentFromExtension(std::string_view(stem).substr(stem.size() - 2))) {
    if (ModeFiles files = SiblingsOf(stem.substr(0, stem.size() - 2), upper); !files.Empty()) return files;
  }
  return ModeFiles{};
}

}  // namespace qbem
