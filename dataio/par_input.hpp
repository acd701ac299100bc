// Sequential reading of the PAR file (unit 1), record by record.
#pragma once

#include <cstdio>
#include <string>

#include "dataio/regular_file.hpp"

namespace tarv {

// A text file opened for sequential reading as an existing file (the PAR
// file on unit 1). Records are single lines: the line end and a trailing
// carriage return are removed, and only the first `kRecordLength`
// characters are kept (the rest of a longer line is read past). One record
// can be stepped back.
class ParInput {
 public:
  static constexpr size_t kRecordLength = 200;
  ParInput() = default;
  ~ParInput() { close(); }
  ParInput(const ParInput&) = delete;
  ParInput& operator=(const ParInput&) = delete;

  // Opens an existing regular file; returns 0 or the status of
  // open_regular_file().
  int open(const std::string& name);
  bool is_open() const { return f_ != nullptr; }
  void close();
  const std::string& name() const { return name_; }

  // Reads the next record; false at end of file.
  bool next(std::string& rec);
  // Steps back one record: the next call of next() returns it again.
  void back();
  // Number of records read so far (a stepped-back record counts once).
  int count() const { return count_; }

 private:
  std::FILE* f_ = nullptr;
  std::string name_;
  std::string last_;
  bool have_last_ = false;
  bool replay_ = false;
  int count_ = 0;
};

}  // namespace tarv
