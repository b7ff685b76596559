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

// The characters of a UTF-8 text that code page 932 lacks, each once in the order they first
// appear ("µ" of "µm"): those ToCodePage932 writes as "?". Empty for a text it keeps whole, and for
// one that is not UTF-8 (taken as being in the code page already).
std::string CodePage932Lacks(std::string_view utf8);

// A text from a file of our own that may be older than UTF-8: UTF-8 (and ASCII) as it is, anything
// else decoded from code page 932, which is what such files hold (bytes the code page lacks become
// U+FFFD). So an older parameter file's full-width legend narrows like the same legend typed in,
// and a file name in it finds the file of that name.
std::string TextFromOlderFile(std::string_view bytes);

}  // namespace qbem
