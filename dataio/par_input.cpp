#include "dataio/par_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarv {

std::FILE* open_regular_file(const std::string& name, int& status) {
  // Opened without waiting, so that a pipe with no writer cannot hold the
  // run up; the kind of file is then checked on the open descriptor itself.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    status = errno != 0 ? errno : ENOENT;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    status = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    status = errno != 0 ? errno : EIO;
    ::close(fd);
    return nullptr;
  }
  status = 0;
  return f;
}

std::string open_status_text(int status) {
  if (status == kNotRegularFile) return "It is not a regular file (a pipe, socket or device)";
  return std::strerror(status);
}

int ParInput::open(const std::string& name) {
  close();
  int status = 0;
  std::FILE* f = open_regular_file(name, status);
  if (!f) return status;
  f_ = f;
  name_ = name;
  have_last_ = replay_ = false;
  count_ = 0;
  return 0;
}

void ParInput::close() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
}

bool ParInput::next(std::string& rec) {
  if (replay_) {
    replay_ = false;
    rec = last_;
    return true;
  }
  if (!f_) return false;
  rec.clear();
  int c;
  bool any = false;
  bool cut = false;  // characters beyond the record length were read past
  char lastc = 0;
  while ((c = std::fgetc(f_)) != EOF) {
    any = true;
    if (c == '\n') break;
    lastc = static_cast<char>(c);
    if (rec.size() <= kRecordLength)
      rec.push_back(lastc);
    else
      cut = true;
  }
  if (!any) return false;
  // A carriage return that ends the line is part of the line end (CRLF).
  if (lastc == '\r' && !cut && !rec.empty() && rec.back() == '\r') rec.pop_back();
  if (rec.size() > kRecordLength) rec.resize(kRecordLength);
  last_ = rec;
  have_last_ = true;
  ++count_;
  return true;
}

void ParInput::back() {
  if (have_last_) replay_ = true;
}

}  // namespace tarv
