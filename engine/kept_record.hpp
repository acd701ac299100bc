// The engine's kept record: the constants and tables computed on the first
// call of a run and reused by every later call.
#pragma once

namespace tarv {

struct KeptRecord {
  bool initialised = false;
};

}  // namespace tarv
