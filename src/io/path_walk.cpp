/*
 * Resolves a path to an open folder and a last name by stepping from descriptor to descriptor.
 * WalkToFile keeps the components still to go in a queue and the folder reached in a Descriptor. A
 * plain folder replaces the one held; a followed link puts its target's components at the front of
 * the queue, so links inside links need no recursion. The loop ends at the last component, found
 * or missing, and the folder is then reopened for reading for the caller.
 */
#include "io/path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>

namespace qbem {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows

// The components of `path`, without empty ones and ".", in front of `rest`.
void PushComponents(const std::string& path, std::deque<std::string>& rest) {
  // ".." is kept, for the kernel to resolve from the open folder. With c waiting in rest,
  // "/a//./b" makes it a, b, c.
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

// In a sticky folder of mode 1777 owned by root, user 1000 may follow links of its own and of
// root, but not those of user 1001.
bool MayFollowLink(const struct stat& folder, const struct stat& link) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The text of the folder a link points from, for the next components' messages.
std::string FolderText(const std::string& reached) {
  const std::size_t slash = reached.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : reached.substr(0, slash);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

int WalkToFile(const std::string& path, WalkedPath& out, bool follow_last) {
  out = WalkedPath{};
  if (path.empty() || path.back() == '/') return EISDIR;
  std::deque<std::string> rest;
  PushComponents(path, rest);
  if (rest.empty()) return EISDIR;
  const bool absolute = path.front() == '/';
  Descriptor folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errno;
  std::string reached = absolute ? "/" : "";  // the folder's path as walked, for messages
  int hops = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    const bool last = rest.empty();
    if (last && part == "..") return EISDIR;
    // O_PATH with O_NOFOLLOW opens a link itself, so fstat and readlinkat below act on the same
    // object even if the name is replaced meanwhile.
    Descriptor entry(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.get() < 0) {
      const int e = errno;
      if (!(last && e == ENOENT)) return e;
      out.name = part;  // a new file
      break;
    }
    struct stat info {};
    if (::fstat(entry.get(), &info) != 0) return errno;
    if (S_ISLNK(info.st_mode) && (follow_last || !last)) {
      struct stat folder_info {};
      if (::fstat(folder.get(), &folder_info) != 0) return errno;
      if (!MayFollowLink(folder_info, info)) {
        out.refused_link = Joined(reached, part);
        out.link_owner = info.st_uid;
        return EACCES;
      }
      if (++hops > kMaxLinkHops) return ELOOP;
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(entry.get(), "", target.data(), target.size());
      if (n < 0) return errno;
      if (n == 0) return ENOENT;
      target.resize(static_cast<std::size_t>(n));
      if (target.back() == '/' && last) return EISDIR;
      // A relative target goes on from the folder still held: in a/l/f with l pointing to x/y, the
      // queue becomes x, y, f, walked from a.
      PushComponents(target, rest);
      if (target.front() == '/') {
        folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) return errno;
        reached = "/";
      }
      if (rest.empty()) return EISDIR;  // a link to "/" or "."
      continue;
    }
    if (last) {
      out.name = part;
      out.exists = true;
      out.info = info;
      break;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    // entry gives up its descriptor to folder, so only the previous folder is closed here.
    folder.Reset(entry.Release());
    reached = part == ".." ? FolderText(reached) : Joined(reached, part);
  }
  // The folder the file is written in, open for reading: its new entries are synced through it.
  const int readable = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be searched but not read passes the walk and fails here.
  if (readable < 0) return errno;
  out.folder_fd = readable;
  return 0;
}

std::string RefusedLinkReason(const WalkedPath& walked) {
  return "the symbolic link " + walked.refused_link + " belongs to another user (user ID " +
         std::to_string(walked.link_owner) + ") in a folder that everyone may write, so it is not followed";
}

}  // namespace qbem
