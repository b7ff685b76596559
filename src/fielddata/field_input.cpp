/*
 * Splits the name of a field input into a file and a selector, and joins the two again for
 * messages. ParseFieldInput tries the colons from the left and divides at the first whose left
 * side passes HasContainerExtension. With no such colon the whole name is the file.
 */
#include "fielddata/field_input.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qbem {
namespace {

constexpr std::array<std::string_view, 4> kContainerExtensions = {".h5", ".hdf5", ".he5", ".mat"};

// Only `text` is lowered, so `end` must already be in lower case. The size test keeps the
// comparison from starting before `text`.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

bool HasContainerExtension(std::string_view file) {
  return std::any_of(kContainerExtensions.begin(), kContainerExtensions.end(),
                     [file](std::string_view ext) { return EndsWithNoCase(file, ext); });
}

FieldInput ParseFieldInput(std::string_view name) {
  FieldInput input;
  for (std::size_t colon = name.find(':'); colon != std::string_view::npos;
       colon = name.find(':', colon + 1)) {
    if (!HasContainerExtension(name.substr(0, colon))) continue;
    input.file = name.substr(0, colon);
    const std::string_view selector = name.substr(colon + 1);
    // The last ";im=" divides the parts: in "re=a;im=b" it is at 4, which gives "a" and "b".
    const std::size_t im_at = selector.rfind(";im=");
    if (selector.starts_with("re=") && im_at != std::string_view::npos) {
      input.re = selector.substr(3, im_at - 3);
      input.im = selector.substr(im_at + 4);
    } else {
      input.dataset = selector;
    }
    return input;
  }
  input.file = name;
  return input;
}

std::string FieldInputName(const FieldInput& input) {
  if (input.two_parts()) return input.file + ":re=" + input.re + ";im=" + input.im;
  if (!input.dataset.empty()) return input.file + ":" + input.dataset;
  return input.file;
}

}  // namespace qbem
