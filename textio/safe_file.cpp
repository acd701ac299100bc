#include "textio/safe_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>

namespace textio {

namespace fs = std::filesystem;

std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool same_file(const std::string& a, const std::string& b) {
  const auto ia = file_id(a), ib = file_id(b);
  if (ia && ib) return *ia == *ib;
  if (ia || ib) return false;  // one exists, the other is still to be made
  std::error_code ec1, ec2;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec1), ec1);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec2), ec2);
  if (ec1 || ec2) return a == b;
  return pa == pb;
}

bool is_input_file(const std::string& name, const std::vector<std::string>& inputs) {
  const auto id = file_id(name);
  if (!id) return false;  // a name that does not exist replaces nothing
  for (const std::string& in : inputs)
    if (file_id(in) == id) return true;
  return false;
}

FatalStop output_replaces_input(const std::string& name) {
  return FatalStop({"", " >>>>> ERROR : The output file " + name,
                    " >>>>>         would replace an input file or another file",
                    " >>>>>         of this run. Rename the PAR or data file and re-run."},
                   true, kProgramAborted);
}

void refuse_input_as_output(const std::string& name, const std::vector<std::string>& inputs) {
  if (is_input_file(name, inputs)) throw output_replaces_input(name);
}

// ---------------------------------------------------------------------------
// Temporary files removed when the process is interrupted.
//
// The list is read by a signal handler, so it is only ever added to at its
// head (one atomic store of a complete entry) and its entries are never
// freed: a finished temporary file only marks its entry dead.

namespace {

struct CleanupEntry {
  std::atomic<bool> live{true};
  char* path = nullptr;
  CleanupEntry* next = nullptr;
};

std::atomic<CleanupEntry*> g_cleanup{nullptr};

extern "C" void remove_temporaries_and_end(int sig) {
  for (CleanupEntry* e = g_cleanup.load(); e != nullptr; e = e->next)
    if (e->live.load()) ::unlink(e->path);
  // End as the signal would have ended the process.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_cleanup_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      // A signal the process ignores or handles itself is left so.
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = remove_temporaries_and_end;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

CleanupEntry* add_cleanup(const std::string& path) {
  install_cleanup_handlers();
  auto* e = new CleanupEntry;
  e->path = ::strdup(path.c_str());
  if (e->path == nullptr) {
    delete e;
    return nullptr;
  }
  CleanupEntry* head = g_cleanup.load();
  do {
    e->next = head;
  } while (!g_cleanup.compare_exchange_weak(head, e));
  return e;
}

// The name that is renamed over: a symbolic link is followed, so that the
// link stays and the file it points to is replaced. Empty for a link that
// points nowhere.
std::string final_target(const std::string& name) {
  struct stat lst {};
  if (::lstat(name.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return name;
  std::error_code ec;
  const fs::path p = fs::canonical(name, ec);
  return ec ? std::string() : p.string();
}

}  // namespace

// ---------------------------------------------------------------------------

PendingFile::~PendingFile() {
  if (!pending_) return;
  if (failed_ || (std::uncaught_exceptions() > 0 && !keep_at_stop_))
    discard();
  else
    commit();
}

PendingFile& PendingFile::operator=(PendingFile&& o) noexcept {
  if (this != &o) {
    if (pending_) discard();
    final_ = std::move(o.final_);
    write_path_ = std::move(o.write_path_);
    cleanup_ = o.cleanup_;
    pending_ = o.pending_;
    direct_ = o.direct_;
    keep_at_stop_ = o.keep_at_stop_;
    failed_ = o.failed_;
    o.cleanup_ = nullptr;
    o.pending_ = false;
  }
  return *this;
}

bool PendingFile::create(const std::string& name, bool keep_at_stop) {
  if (pending_) discard();
  keep_at_stop_ = keep_at_stop;
  failed_ = false;
  direct_ = false;
  final_ = final_target(name);
  struct stat st {};
  const bool exists = !final_.empty() && ::stat(final_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // An existing file must be writable, as it would have to be to be
  // rewritten in place: a read-only earlier output is not replaced.
  if (exists && S_ISREG(st.st_mode)) {
    const int fd = ::open(final_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
  }
  int fd = -1;
  if (!final_.empty() && (!exists || S_ISREG(st.st_mode))) {
    const std::string stem = final_ + "." + std::to_string(::getpid());
    for (int k = 0; k < 100 && fd < 0; ++k) {
      write_path_ = stem + (k == 0 ? std::string() : "-" + std::to_string(k)) + ".tmp";
      fd = ::open(write_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    // A device or FIFO, a link that points nowhere, or a folder where no
    // temporary file can be made: written in place, as the name is.
    direct_ = true;
    write_path_ = name;
    final_ = name;
    pending_ = true;
    return true;
  }
  if (exists) {
    // The new file takes the place of the old one with its permissions.
    (void)::fchmod(fd, st.st_mode & 07777);
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only the owner's own group or root may hand a file on: keep ours.
    }
  }
  ::close(fd);
  cleanup_ = add_cleanup(write_path_);
  pending_ = true;
  return true;
}

void PendingFile::release() {
  if (cleanup_ != nullptr) static_cast<CleanupEntry*>(cleanup_)->live.store(false);
  cleanup_ = nullptr;
  pending_ = false;
}

bool PendingFile::commit() {
  if (!pending_) return !failed_;
  if (failed_) {
    discard();
    return false;
  }
  if (direct_) {
    release();
    return true;
  }
  if (::rename(write_path_.c_str(), final_.c_str()) != 0) {
    failed_ = true;
    discard();
    return false;
  }
  release();
  return true;
}

void PendingFile::discard() {
  if (!pending_) return;
  if (!direct_) ::unlink(write_path_.c_str());
  release();
}

}  // namespace textio
