#include "dataio/par_input.hpp"

namespace tarv {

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
