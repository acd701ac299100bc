#include "engine/kept_record.hpp"

namespace tarv {

void LOAD_CONST(KeptRecord& kr) { (void)kr; }
void clear_load_const(KeptRecord& kr) { (void)kr; }
void start_of_call(KeptRecord& kr, EngineArgs& a) { (void)kr; (void)a; }
void first_call_setup(KeptRecord& kr, EngineArgs& a) { (void)kr; (void)a; }
void pulse_tables(KeptRecord& kr, const EngineArgs& a) { (void)kr; (void)a; }
void geometry_setup(KeptRecord& kr, EngineArgs& a) { (void)kr; (void)a; }
void moment_scaled_copies(KeptRecord& kr, const EngineArgs& a) { (void)kr; (void)a; }
void first_call_finish(KeptRecord& kr, EngineArgs& a) { (void)kr; (void)a; }
void refresh_separation_ratio(KeptRecord& kr, const EngineArgs& a) { (void)kr; (void)a; }
const CalibratedDepthTable* prepare_calibrated_table(KeptRecord& kr, int ISTEP) {
  (void)kr; (void)ISTEP;
  return nullptr;
}
double calibrated_correction(const CalibratedDepthTable& t, double XS) {
  (void)t; (void)XS;
  return 0.0;
}

}  // namespace tarv
