#pragma once
// Files for the tests: a fresh scratch folder per test, removed with everything in it at the end,
// a whole-file reader and a splitter for the CR LF lines that every written file uses.
//
// ctest runs each test in its own process, in parallel, so a folder's name carries the suite, the
// test, the process id and a serial number (two folders in one test stay apart). A test may take
// permissions away from files or folders inside; the destructor gives the owner full rights back
// on every folder first, so nothing is left behind in the temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qbem::testing {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Splits at CR LF; fails the test on a bare LF or a missing final line end.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "bare LF in line " << lines.size();
    start = end + 2;
  }
  return lines;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    static int serial = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "qbem";
    for (const std::string& part :
         {std::string(info ? info->test_suite_name() : "x"), std::string(info ? info->name() : "x"),
          std::to_string(::getpid()), std::to_string(serial++)}) {
      name.append(1, '_').append(part);
    }
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests: "Cases/Suite", "Name/0"
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    RestoreOwnerRights(path_);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
  std::string operator/(const std::string& name) const { return PathOf(name); }

  // Writes `bytes` as they are (no line-end translation) and returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = PathOf(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // Every entry below the folder by relative name: a file's bytes, "<folder>", "<link target>" or
  // "<special>"; so a test sees that a refused run left every file as it was and no temporary.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
      const std::string name = entry.path().lexically_relative(path_).string();
      if (entry.is_symlink()) {
        out[name] = "<link " + std::filesystem::read_symlink(entry.path()).string() + ">";
      } else if (entry.is_regular_file()) {
        out[name] = ReadAll(entry.path());
      } else if (entry.is_directory()) {
        out[name] = "<folder>";
      } else {
        out[name] = "<special>";
      }
    }
    return out;
  }

 private:
  // Gives the owner full rights on `folder` and every folder below it (links are not followed),
  // so that a test that locked one can still be cleaned up.
  static void RestoreOwnerRights(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    if (ec) return;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (it->is_directory(kind) && !it->is_symlink(kind)) RestoreOwnerRights(it->path());
    }
  }

  std::filesystem::path path_;
};

}  // namespace qbem::testing
