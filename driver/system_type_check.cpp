/*
 * Stops a run before any data pass when the engine cannot transform the PAR file's system type,
 * writing one line to the listing and a fuller block to the console.
 */
#include "driver/system_type_check.hpp"

#include "engine/forward_dispatch.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"

namespace tarv {

std::vector<std::string> not_available_texts(int ISTEP) {
  return {"    The response of this system type (ISTEP = " + std::to_string(ISTEP) + ")",
          "    is not available in this version of the TarvAIR engine."};
}

void refuse_unavailable_system_type(const RunConfig& cfg, textio::OutFile& listing) {
  // The engine decides from ISTEP, IDAT, IHC and ITMAX; an available type returns with no output
  // at all.
  if (system_type_available(cfg.ISTEP, cfg.IDAT, cfg.IHC, cfg.ITMAX)) return;
  listing.blank();
  listing.say(" **** Error detected: IERR =", kIerrNotAvailable);
  // The console block starts blank and repeats the listing's IERR line before the explanation.
  std::vector<std::string> lines{"", textio::list(" **** Error detected: IERR =", kIerrNotAvailable)};
  for (const std::string& t : not_available_texts(cfg.ISTEP)) lines.push_back(textio::list(t));
  throw textio::FatalStop(std::move(lines), true);
}

}  // namespace tarv
