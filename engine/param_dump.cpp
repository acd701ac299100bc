/*
 * Builds the parameter dump files and writes them through the kept record's sink. DumpText gathers
 * the whole dump in one string: label lines padded with dashes to a fixed width, value lines, and
 * lists wrapped before 80 columns. param_dump_text writes, in a fixed order, the header, the
 * caller key, the call's arguments, the inter-DLL constants and the LOAD_CONST tables.
 * dump_on_entry and dump_on_return hand that text to the sink, each file written whole.
 */
#include "engine/param_dump.hpp"

#include <span>

#include "textio/format.hpp"

namespace tarv {

namespace {

// Lines of list-directed values wrap before this width.
constexpr size_t kListWidth = 80;

// Collects the dump in one string, each line ended by a newline; str() returns the whole text.
class DumpText {
 public:
  // A label line: the name, a blank and dashes up to `width` characters.
  void label(std::string_view name, size_t width) {
    std::string l(name);
    l += ' ';
    // A name already as long as the width gets no dashes. Example: "CalledByStandalone " is 19
    // characters, so 18 dashes bring it to 37.
    if (l.size() < width) l.append(width - l.size(), '-');
    line(l);
  }
  void line(std::string_view l) {
    s_.append(l);
    s_.push_back('\n');
  }
  template <class T>
  void value(T v) {
    // Each value line starts with one blank, like the list-directed lines.
    std::string l = " ";
    put(l, v);
    line(l);
  }
  template <class T>
  void values(std::span<const T> v) {
    std::string l = " ", item;
    for (const T& x : v) {
      item.clear();
      put(item, x);
      // l.size() > 1 means the line already holds an item, so a first item is always placed, even
      // one longer than the width. Example: a 75-character line and a 5-character item give 75+1+5
      // = 81 > 80, so the line is written and the item starts a new line.
      if (l.size() > 1 && l.size() + 1 + item.size() > kListWidth) {
        line(l);
        l = " ";
      }
      if (l.size() > 1) l.push_back(' ');
      l += item;
    }
    // The last partial line is always written; an empty span gives a line with a single blank.
    line(l);
  }
  void heading(std::string_view middle) {
    line(" ============================================");
    line(middle);
    line(" ============================================");
  }
  const std::string& str() const { return s_; }

 private:
  static void put(std::string& l, double v) { textio::put_shortest(l, v); }
  // The integer is widened to long long so that the integer overload of put_shortest is chosen.
  static void put(std::string& l, int32_t v) { textio::put_shortest(l, static_cast<long long>(v)); }
  std::string s_;
};

// Label widths: 37 for the arguments, 33 for the kept record and the LOAD_CONST tables.
constexpr size_t kArgLabel = 37;
constexpr size_t kKeptLabel = 33;

std::string header_line(bool first_call) {
  return first_call ? "IPRINT was set to -99 (this file is for FIRST CALL to the DLL)."
                    : "IPRINT was set to -99 (this file is for SUBSEQUENT CALL to the DLL).";
}

}  // namespace

std::string param_dump_text(const KeptRecord& kr, const EngineArgs& a, bool first_call, bool entering) {
  DumpText d;
  d.line(header_line(first_call));
  d.line(entering ? "Dump of parameters passed by interface immediately upon ENTERING DLL."
                  : "Dump of parameters passed by interface immediately prior to LEAVING DLL.");
  d.label("CalledByStandalone", kArgLabel);
  d.value(kr.key);

  d.heading(" =============DLL CALL values================");
  auto arr = [&](const char* name, const Vec1& v, int n) {
    d.label(name, kArgLabel);
    // Reads n doubles starting at element 1 of the 1-based view. Here n is the declared dimension,
    // not the count in use.
    d.values(std::span<const double>(&v(1), static_cast<size_t>(n)));
  };
  auto real = [&](const char* name, double v) {
    d.label(name, kArgLabel);
    d.value(v);
  };
  auto integer = [&](const char* name, int32_t v) {
    d.label(name, kArgLabel);
    d.value(v);
  };
  arr("DB", a.DB, kMaxChannels);
  integer("NCH", a.NCH);
  real("R (==X0)", a.R);
  real("DEL0", a.DEL0);
  real("ALT", a.ALT);
  real("ALT0", a.ALT0);
  real("PCERR0", a.PCERR0);
  real("SDMIN0", a.SDMIN0);
  real("SIG1", a.SIG1);
  arr("T (Times)", a.T, kMaxChannels);
  real("PULSE", a.PULSE);
  integer("NS", a.NS);
  real("WN", a.WN);
  arr("CHW", a.CHW, kMaxChannels);
  integer("NTIMES", a.NTIMES);
  integer("IHC", a.IHC);
  real("PERT0", a.PERT0);
  integer("ITMAX", a.ITMAX);
  real("TOL", a.TOL);
  real("SIG1MAX", a.SIG1MAX);
  integer("ISHARP", a.ISHARP);
  integer("LINE", a.LINE);
  real("COEFF", a.COEFF);
  real("Z0", a.Z0);
  real("X", a.X);
  real("Y", a.Y);
  real("DIST", a.DIST);
  arr("Q11", a.Q11, kMiscSize);
  arr("Q12", a.Q12, kMiscSize);
  arr("Q13", a.Q13, kMiscSize);
  arr("ValsMisc1", a.ValsMisc1, kMiscSize);
  arr("ValsMisc2", a.ValsMisc2, kMiscSize);
  arr("ValsMisc3", a.ValsMisc3, kMiscSize);
  real("ROFF", a.ROFF);
  real("RON", a.RON);
  integer("MODE", a.MODE);
  integer("IDAT", a.IDAT);
  real("PERIOD", a.PERIOD);
  arr("CONDY", a.CONDY, kMaxOutputs);
  arr("Z", a.Z, kMaxOutputs);
  integer("MCHAN", a.MCHAN);
  real("TXMOMi", a.TXMOMi);
  real("DELTA", a.DELTA);
  integer("ISTART", a.ISTART);
  integer("IPRINT", a.IPRINT);
  integer("ISTEP", a.ISTEP);
  real("RXAREA", a.RXAREA);
  integer("IERR", a.IERR);
  integer("ParamV3Flag", a.ParamV3Flag);
  integer("NTXI", a.NTXI);
  arr("TTXI", a.TTXI, kMaxWaveform);
  arr("TXI", a.TXI, kMaxWaveform);

  d.heading(" ===========inter-DLL constants==============");
  auto kreal = [&](const char* name, double v) {
    d.label(name, kKeptLabel);
    d.value(v);
  };
  auto kint = [&](const char* name, int32_t v) {
    d.label(name, kKeptLabel);
    d.value(v);
  };
  kreal("RatioTxMom", kr.RatioTxMom);
  kreal("MU0", kr.MU0);
  kreal("R2", kr.R2);
  kreal("MUR2", kr.MUR2);
  kreal("SIGSURF", kr.SIGSURF);
  kreal("SIGMAX", kr.SIGMAX);
  kint("ITSHEET", kr.ITSHEET);
  kint("NS1", kr.NS1);
  kreal("WND", kr.WND);
  kreal("TN", kr.TN);
  kreal("DELBAR", kr.DELBAR);
  kreal("YBAR", kr.YBAR);
  kreal("DENOM", kr.DENOM);
  kreal("YBAR2", kr.YBAR2);
  kreal("DBAR2", kr.DBAR2);
  kreal("R0BAR", kr.R0BAR);
  kreal("R0BAR5", kr.R0BAR5);
  kreal("CC", kr.CC);
  kreal("BTOT", kr.BTOT);
  kreal("DBTOT", kr.DBTOT);
  kreal("VTOT", kr.VTOT);
  kreal("RBAR", kr.RBAR);
  kreal("RBAR3", kr.RBAR3);
  kreal("CONST1i", kr.CONST1i);
  kreal("CONST2i", kr.CONST2i);
  kreal("CONST3i", kr.CONST3i);
  kreal("TXAREA", kr.TXAREA);
  kreal("IEFF", kr.IEFF);
  kreal("EFFMOM", kr.EFFMOM);
  kreal("SIGI", kr.SIGI);
  kreal("SIGF", kr.SIGF);
  kint("N1", kr.N1);
  kint("N2", kr.N2);

  d.heading(" ============LOAD_CONST values===============");
  auto table = [&](std::string_view lab, std::span<const double> v) {
    d.line(lab);
    d.values(v);
  };
  // Builds the same dashed label as label() at the kept-record width, but as a string, so that
  // table can write it with line().
  auto tlabel = [&](const char* name) {
    std::string l(name);
    l += ' ';
    l.append(kKeptLabel - l.size(), '-');
    return l;
  };
  table(tlabel("A"), kr.A);
  table(tlabel("B"), kr.B);
  table(tlabel("E"), kr.E);
  // The labels of Zdip and LAMDA are written out in full because their dump names differ from the
  // field names.
  table("Z (zdip)-------------------------", kr.Zdip);
  table(tlabel("Q"), kr.Q);
  // The scalars after the tables keep the kept-record label width; the LAMDA table comes last.
  kreal("ETA", kr.ETA);
  kreal("DELE", kr.DELE);
  kint("JHANK", kr.JHANK);
  kreal("SQPI", kr.SQPI);
  kreal("PI", kr.PI);
  table("LAMDA (lam)----------------------", kr.LAMDA);
  return d.str();
}

void dump_on_entry(KeptRecord& kr, const EngineArgs& a, bool first_call) {
  kr.out().write_file(first_call ? kDumpFirstIn : kDumpLaterIn, param_dump_text(kr, a, first_call, true));
  // The return file gets only its header line here, so a call that returns before dump_on_return
  // still leaves a return file that belongs to this call.
  kr.out().write_file(first_call ? kDumpFirstOut : kDumpLaterOut, header_line(first_call) + "\n");
}

void dump_on_return(KeptRecord& kr, const EngineArgs& a, bool first_call) {
  kr.out().write_file(first_call ? kDumpFirstOut : kDumpLaterOut, param_dump_text(kr, a, first_call, false));
  // Only IPRINT = -98 pauses; with -99 the files are written and the call goes on.
  if (a.IPRINT == -98) kr.out().pause();
}

}  // namespace tarv
