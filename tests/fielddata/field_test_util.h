#pragma once
// Helpers of the field data tests: a temporary folder per test, field data files made from a
// function of the grid point, and a message check.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "pipeline/number.h"

namespace qbem::testing {

// A fresh folder for one test, removed at its end; ctest runs tests in parallel processes.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("qbem_field_" + std::to_string(getpid()) + "_" + (info ? info->name() : "x"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The text of a field data file of n x n points whose pair at (i, j) is value(i, j), one pair a
// line with CR LF, header "n,n".
inline std::string FieldText(int n, const std::function<std::pair<double, double>(int, int)>& value) {
  std::string text = std::to_string(n) + "," + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const auto [re, im] = value(i, j);
      text += NumberToText(re) + "," + NumberToText(im) + "\r\n";
    }
  }
  return text;
}

inline ::testing::AssertionResult Contains(const std::string& message, const std::string& fragment) {
  if (message.find(fragment) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "message \"" << message << "\" lacks \"" << fragment << "\"";
}

}  // namespace qbem::testing
