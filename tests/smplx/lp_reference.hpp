// An independent reference for the LP solver: GLPK's simplex on the same
// programme (maximise C.X, X >= 0, rows "<=", ">=" then "="), when the
// build found GLPK. Without it, `available()` is false and the tests that
// need it skip with a message.
#pragma once

#include <cstdint>
#include <vector>

#ifdef TARV_HAVE_GLPK
#include <glpk.h>
#endif

namespace tarv::testing {

struct Lp {
  int32_t M = 0, NSTRUC = 0, NLE = 0, NGE = 0;
  std::vector<double> A;   // column-major, leading dimension M
  std::vector<double> B0;
  std::vector<double> C;
  double& a(int32_t i, int32_t j) { return A[static_cast<size_t>(j - 1) * M + (i - 1)]; }
  // Sizes set, A all zero.
  static Lp shaped(int32_t m, int32_t ns, int32_t nle, int32_t nge) {
    Lp lp;
    lp.M = m;
    lp.NSTRUC = ns;
    lp.NLE = nle;
    lp.NGE = nge;
    lp.A.assign(static_cast<size_t>(m) * ns, 0.0);
    return lp;
  }
};

// GLPK's answer: 0 optimal, 1 infeasible, 4 unbounded (the solver's codes),
// -1 anything else; the objective when optimal.
struct LpAnswer {
  int32_t status = -1;
  double objective = 0;
};

inline bool glpk_available() {
#ifdef TARV_HAVE_GLPK
  return true;
#else
  return false;
#endif
}

#ifdef TARV_HAVE_GLPK
inline LpAnswer glpk_solve(const Lp& lp) {
  glp_prob* p = glp_create_prob();
  glp_set_obj_dir(p, GLP_MAX);
  glp_add_rows(p, lp.M);
  glp_add_cols(p, lp.NSTRUC);
  for (int i = 1; i <= lp.M; ++i) {
    const double b = lp.B0[static_cast<size_t>(i - 1)];
    const int type = i <= lp.NLE ? GLP_UP : (i <= lp.NLE + lp.NGE ? GLP_LO : GLP_FX);
    glp_set_row_bnds(p, i, type, b, b);
  }
  std::vector<int> ia(1), ja(1);
  std::vector<double> ar(1);
  for (int j = 1; j <= lp.NSTRUC; ++j) {
    glp_set_col_bnds(p, j, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(p, j, lp.C[static_cast<size_t>(j - 1)]);
    for (int i = 1; i <= lp.M; ++i) {
      const double v = lp.A[static_cast<size_t>(j - 1) * lp.M + (i - 1)];
      if (v == 0.0) continue;
      ia.push_back(i);
      ja.push_back(j);
      ar.push_back(v);
    }
  }
  glp_load_matrix(p, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.presolve = GLP_OFF;
  LpAnswer ans;
  if (glp_simplex(p, &parm) == 0) {
    switch (glp_get_status(p)) {
      case GLP_OPT: ans.status = 0; ans.objective = glp_get_obj_val(p); break;
      case GLP_NOFEAS: ans.status = 1; break;
      case GLP_UNBND: ans.status = 4; break;
      default: break;
    }
    if (ans.status == -1 && glp_get_prim_stat(p) == GLP_NOFEAS) ans.status = 1;
    if (ans.status == -1 && glp_get_dual_stat(p) == GLP_NOFEAS &&
        glp_get_prim_stat(p) == GLP_FEAS)
      ans.status = 4;
  }
  glp_delete_prob(p);
  return ans;
}
#endif

}  // namespace tarv::testing
