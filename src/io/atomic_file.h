#pragma once
// AtomicFile: a file written under a temporary beside its target and put into place only when
// complete, so a failed or killed write never leaves a truncated file where a good one stood, and
// leaves no temporary behind.
//
// The temporary. Where the file system allows it the temporary has no name at all (an unnamed
// file in the target's folder, O_TMPFILE): a process killed in any way leaves nothing. Elsewhere
// it is a short hidden name of its own (".qb" and six letters, whatever the target is called, so
// every legal target name stays legal), which is removed on SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGXFSZ unless the program handles those signals itself; only SIGKILL can leave it. All names
// are taken relative to the open folder, so a target path of any legal length works.
//
// Putting into place. Finish() writes what is buffered and syncs the file's data to the disk;
// Place() renames it over the target (an unnamed temporary is linked under a short name first)
// and syncs the folder, so after Place() returns the new file survives a power cut. Commit() does
// both. CommitTogether() finishes every file of a group before it places the first, so a failure
// while writing leaves every old file of the group as it was.
//
// The file it replaces. A read-only file (no write permission for anyone) is refused, as Save
// refuses it: the rename would not be stopped by the permission. The new file gets the old one's
// permissions, and its owner, group and extended attributes (ACLs among them) where the process
// may set them; a new file gets the permissions a plain create would give it.
//
// Symbolic links are followed, live or dangling: the file the link names is written (created
// when missing, in the folder the link points into) and the link itself stays as it was. They are
// followed as the kernel follows them: every folder on the way by its own path walk, and a link in
// a sticky folder that everyone may write only when it belongs to this user or the folder's owner
// (anyone may plant a link in a shared temporary folder); another link there is refused, named. A
// character device (the null or the full device) is written straight through, as there is no file
// there to keep; a folder or any other kind of special file is refused.
//
// Every failure throws Error naming the target file and the reason; the destructor of a file that
// was not placed removes the temporary.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qbem {

class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (buffer_.size() - used_ < bytes.size()) {
      WriteBeyondBuffer(bytes);
      return;
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Writing in place: BufferSpace(n) gives room for at least n more bytes in the buffer; after
  // k <= n of them are filled, KeepBuffered(k) appends them to what the file will hold. (Not to be
  // confused with Commit, which puts the whole file into place.)
  char* BufferSpace(std::size_t n) {
    if (buffer_.size() - used_ < n) Flush(n);
    return buffer_.data() + used_;
  }
  void KeepBuffered(std::size_t n) { used_ += n; }
  // Writes the pieces, in order, after what is buffered, straight from where they are: big texts
  // made elsewhere (the XY data file's blocks) are not copied into the buffer first, and several
  // go to the system in one call.
  void WriteGathered(const std::string_view* pieces, std::size_t count);

  // Asks the system to start putting what has been written so far on the disk, without waiting
  // for it, so that Finish has less to wait for. May be called from any thread while another one
  // writes; does nothing for a device.
  void StartWriteback();

  void Finish();   // write what is buffered and sync it; the target is not touched yet
  void Place();    // put the finished file into place and sync its folder
  void Commit() {  // both
    Finish();
    Place();
  }
  void Discard();  // close and remove the temporary
  const std::string& path() const { return path_; }

 private:
  bool OpenTarget(struct stat& old);
  void Flush(std::size_t need);
  void WriteBeyondBuffer(std::string_view bytes);
  void WriteAll(const char* data, std::size_t size);
  void WriteAllGathered(iovec* pieces, int count, std::size_t size);
  void ReserveAhead(std::size_t end);
  void ReleaseOldFile();
  void KeepAttributes(int old_fd);
  void PutIntoPlace();
  void Release();
  [[noreturn]] void Fail(const char* what, int error_number);

  std::string path_;  // as given, for messages
  std::string name_;  // the last component of the file put into place (links followed)
  int dir_fd_ = -1;   // its folder
  int fd_ = -1;
  int old_fd_ = -1;      // the big file it replaces, held open until the rename (see ReleaseOldFile)
  std::string temp_;     // the temporary's name in the folder; empty while it has none
  int temp_slot_ = -1;   // where the signal handlers find the temporary's name
  bool direct_ = false;  // writing straight into a device, no temporary
  bool finished_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::atomic<std::size_t> written_{0};  // bytes handed to the system
  std::atomic<std::size_t> kicked_{0};   // of them, those StartWriteback has asked it to write out
  std::size_t reserved_ = 0;             // bytes of disk space set aside ahead of the writing
  bool reserves_ = true;                 // whether setting space aside is worth trying here
};

// Finishes every file, then places them in the order given. A failure before the first is placed
// leaves all the old files; the only window in which a crash leaves some files new and some old
// is between the renames, after every file's data is on the disk.
void CommitTogether(const std::vector<AtomicFile*>& files);

// Another file of a run that goes when the process dies of SIGINT, SIGTERM, SIGHUP, SIGQUIT or
// SIGXFSZ, as the temporaries do (the lock on an output stem): `name` in the open folder `dir_fd`,
// which must stay open until ForgetOnSignal. Returns the slot for ForgetOnSignal, or -1 when
// the table is full and the file stays on such a signal.
int RemoveOnSignal(int dir_fd, const std::string& name);
void ForgetOnSignal(int slot);

// Whether a temporary may be an unnamed file where the file system allows it (the default); tests
// turn it off to see the named temporaries at work.
void AllowUnnamedTemporaries(bool allow);

// A plain file that nobody may write: Save and the exports refuse to replace it.
bool IsReadOnlyFile(const std::string& path);

}  // namespace qbem
