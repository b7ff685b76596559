#pragma once
// The one error type of the core. Its message is written for the user: what went wrong, where
// (file, line, item) and which value. The command boundary catches it and reports it.

#include <stdexcept>
#include <string>

namespace qbem {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qbem
