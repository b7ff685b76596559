#pragma once
// The outside plotting program reads its texts in the Japanese Windows code page (932), where the
// half-width katakana that the legend boxes narrow to are single bytes. ToCodePage932 turns our
// UTF-8 texts into that code page; a character it lacks becomes "?". A text that is not UTF-8 at
// all (a legend from a parameter file written by an older system in code page 932) is taken as
// already being in the code page and passes unchanged.

#include <string>
#include <string_view>

namespace qbem {

std::string ToCodePage932(std::string_view utf8);

}  // namespace qbem
