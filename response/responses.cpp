/*
 * The kernels here write 0 to OUT and read no other argument, response_input returns a
 * default-built ResponseInput, and HOISTEM and NEWTEM set CDB(1) and CDDB(1) to 0 with NFIRST 1
 * and NLAST 2.
 */
#include "response/responses.hpp"

namespace tarv {

void CBC_HOIST_VMD(double X1, double X2, int IFLAG, double& OUT) {
  (void)X1; (void)X2; (void)IFLAG;
  OUT = 0;
}
void CBC_HOIST_B_VMD(double X1, double X2, double TSCALE, double& OUT) {
  (void)X1; (void)X2; (void)TSCALE;
  OUT = 0;
}
void CBC_NEWT(int LMODE, double P, double H, double SIG, double& OUT,
              double& W1, double& W2, double& W3, double DIVISOR, int ITHIN,
              int IVARIANT, HankelHeightCache* CACHE) {
  (void)LMODE; (void)P; (void)H; (void)SIG; (void)W1; (void)W2; (void)W3;
  (void)DIVISOR; (void)ITHIN; (void)IVARIANT; (void)CACHE;
  OUT = 0;
}
double erfcx_scaled(double x) { return x; }
ResponseInput response_input(const KeptRecord& kr, const EngineArgs& a) {
  (void)kr; (void)a;
  return {};
}
// Element 1 of CDB and CDDB is written, so each view must point at one or more doubles.
void HOISTEM(const ResponseInput& in, Vec1 CDB, Vec1 CDDB, int& NFIRST,
             int& NLAST) {
  (void)in; CDB(1) = 0; CDDB(1) = 0; NFIRST = 1; NLAST = 2;
}
void NEWTEM(KeptRecord& kr, ResponseInput& in, Vec1 CDB, Vec1 CDDB,
            int& NFIRST, int& NLAST) {
  (void)kr; (void)in; CDB(1) = 0; CDDB(1) = 0; NFIRST = 1; NLAST = 2;
}

}  // namespace tarv
