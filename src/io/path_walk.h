#pragma once
// WalkToFile: the folder of a file the system is about to write, and the file's name in it, found
// one component at a time with openat, so that what is checked is what is used.
//
// Every component is opened by itself (O_PATH | O_NOFOLLOW) from the folder before it: the
// kernel checks the permissions of each folder on the way as its own path walk would. A symbolic
// link, in the folders or as the last component, is followed only by the kernel's rule for shared
// folders (fs.protected_symlinks), applied here whatever the machine sets it to: in a sticky folder
// that everyone may write (a shared temporary folder), a link is followed only when it belongs to
// this process's user or to the folder's owner. Anyone may plant a link there, pointing at a file
// of the runner's; such a link is refused and named. A link is read through the descriptor that
// was checked, so no one can swap it in between. At most 40 links are followed, as the kernel
// allows.

#include <sys/stat.h>

#include <string>

namespace qbem {

struct WalkedPath {
  int folder_fd = -1;        // the file's folder, open for reading (the caller closes it)
  std::string name;          // the file's name in it, every link followed
  bool exists = false;       // whether something is there under that name (a link only when not followed)
  struct stat info {};       // what is there, when it exists
  std::string refused_link;  // on a refused link: its path as the walk reached it
  uid_t link_owner = 0;      // ... and its owner
};

// 0 when the folder is open and the name found (the file itself need not exist); else the reason
// as an errno value: EACCES with `refused_link` set for a link the rule refuses, EISDIR for a
// path that names a folder ("", ".", "..", a trailing "/"), ELOOP for links that never end.
// With `follow_last` false, a link as the last component is not followed: it is what is there
// (`exists`, S_ISLNK in `info`).
int WalkToFile(const std::string& path, WalkedPath& out, bool follow_last = true);

// The message for a link WalkToFile refused.
std::string RefusedLinkReason(const WalkedPath& walked);

}  // namespace qbem
