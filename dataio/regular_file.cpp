#include "dataio/regular_file.hpp"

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

}  // namespace tarv
