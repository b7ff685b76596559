/*
 * Works on path text alone, without checking that the file exists.
 */
#include "core/box_path.h"

#include <filesystem>
#include <system_error>

namespace qbem {

std::string ResolveBoxPath(const std::string& text, const std::string& base_folder) {
  if (text.empty() || base_folder.empty()) return text;
  const std::filesystem::path path(text);
  if (path.is_absolute()) return text;
  return (std::filesystem::path(base_folder) / path).string();
}

std::string BaseFolderOf(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // On failure the path stays as given, so a bare "a.par" yields an empty folder, which
  // ResolveBoxPath treats as no base.
  if (error) absolute = path;
  return absolute.parent_path().string();
}

}  // namespace qbem
