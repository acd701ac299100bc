// Output files that never destroy what they replace, and never an input.
//
// Every output of a run is written under a temporary name in the folder of
// its final name ("<final>.<pid>.tmp") and renamed over the final name when it
// is committed, so the file under the final name is always either the earlier
// complete file or the new complete one; rename within one folder is atomic.
//
// When a file is committed, and when it is thrown away:
//   - committed: closed normally (end of the run, or the engine stop, where
//     the driver closes its outputs so that the stations before the failed
//     one stay on disk) when every write to it succeeded;
//   - thrown away (the earlier file stays as it was): closed after a failed
//     write (full disk, file-size limit), or still open while a fatal stop
//     unwinds the run, unless the file was opened as a log that is kept at a
//     stop (the listing and the diagnostic files, which describe the failed
//     run); and every temporary file when the process is ended by SIGINT
//     (Ctrl-C at a pause), SIGTERM or SIGHUP.
//   A temporary file is never left behind, except when the process is killed
//   outright (SIGKILL).
//
// A final name that is not a regular file (/dev/null, a device, a FIFO) is
// written directly; so is an existing writable file whose folder does not
// let a temporary file be made beside it. A final name that is a symbolic
// link keeps the link: the file it points to is replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textio/fatal.hpp"

namespace textio {

// The identity of an existing file (device and inode, links followed).
struct FileId {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(const std::string& path);

// Whether two names are the same file: by identity when both exist (another
// spelling, a hard or symbolic link counts), else by their absolute paths.
bool same_file(const std::string& a, const std::string& b);

// Whether writing `name` would replace one of `inputs` (by identity).
bool is_input_file(const std::string& name, const std::vector<std::string>& inputs);

// The fatal stop of an output name that is one of the run's input files.
FatalStop output_replaces_input(const std::string& name);

// Stops the run (FatalStop above) when `name` is one of `inputs`.
void refuse_input_as_output(const std::string& name, const std::vector<std::string>& inputs);

// The temporary file of one output and the rename that makes it final.
class PendingFile {
 public:
  PendingFile() = default;
  // Destroyed while still pending: committed, unless a fatal stop is
  // unwinding and the file is not kept at a stop, or a write failed; then
  // thrown away.
  ~PendingFile();
  PendingFile(PendingFile&& o) noexcept { *this = std::move(o); }
  PendingFile& operator=(PendingFile&& o) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Makes the empty temporary file for the final name `name` (or prepares a
  // direct write, see above). False, with errno set, when the output cannot
  // be created: a folder of that name, a read-only existing file, a missing
  // folder.
  bool create(const std::string& name, bool keep_at_stop);
  // The path to write to: the temporary file, or the final name itself.
  const std::string& write_path() const { return write_path_; }
  bool pending() const { return pending_; }
  // Marks a failed write: the file will be thrown away, not committed.
  void mark_failed() { failed_ = true; }
  bool failed() const { return failed_; }
  // Renames the temporary file over the final name; false (and the
  // temporary file removed) when a write failed or the rename fails.
  bool commit();
  // Removes the temporary file; the final name stays as it was.
  void discard();

 private:
  void release();
  std::string final_;       // the name renamed over (a link's target)
  std::string write_path_;  // the temporary file, or final_ when direct
  void* cleanup_ = nullptr; // entry of the signal-time clean-up list
  bool pending_ = false;
  bool direct_ = false;
  bool keep_at_stop_ = false;
  bool failed_ = false;
};

}  // namespace textio
