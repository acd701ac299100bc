// Opening an input that the run must be able to read from its start more
// than once (the PAR file, the survey data file): only a regular file will
// do, and the check must never wait on a pipe or a device.
#pragma once

#include <cstdio>
#include <string>

namespace tarv {

// Status of open_regular_file() for a name that exists but is neither a
// regular file nor a folder (a pipe, a socket, a device).
constexpr int kNotRegularFile = -1;

// Opens an existing regular file for reading in binary mode without ever
// waiting: a pipe or a device is refused before anything is read from it.
// Returns the file, or nullptr with `status` set to the system error number,
// EISDIR for a folder, or kNotRegularFile.
std::FILE* open_regular_file(const std::string& name, int& status);

// The reason an open_regular_file() status gives, as a sentence without its
// full stop.
std::string open_status_text(int status);

}  // namespace tarv
