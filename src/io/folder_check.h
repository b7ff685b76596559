#pragma once
// Whether a folder takes new files, asked before a command writes into it, so the user hears
// which folder refuses and why before anything is drawn or written: a file is created there under
// a temporary name and removed again (write permission alone does not tell: a read-only mount, a
// full disk's inode table and a path through a plain file refuse too).

#include <string>

namespace qbem {

// Empty when `folder` takes a new file; else the reason ("Permission denied", "No such file or
// directory"). An empty folder is the working folder.
std::string FolderRefusal(const std::string& folder);

}  // namespace qbem
