#!/usr/bin/env python3
"""Build the example surveys in examples/ from public airborne-EM data sets.

Usage:
    tools/make_examples.py --wisconsin DIR --bookpurnong DIR [--out examples]

DIR is a folder holding an unchanged copy of the public source files named
below (see each example's README.md for where to get them).  The script only
reformats and rescales: it selects columns, converts the dB/dt values from
V/(A.m^4) to pV/(A.m^4) (times 1e12), writes culled gates as the dummy
-999.25, sorts whole flightlines by number and writes blank-separated columns
with a "/" comment header, the layout tarvair reads.

The Bookpurnong run also writes the station geometry of line 2003 for the
calibrated example (examples/calibrated_synthetic/calib_stations.dat); its
amplitudes are synthesised from the engine's own response by the test
CalibratedExample.DataAreTheEnginesHalfSpaceResponse (run it with
TARV_WRITE_EXAMPLES=1 to rewrite calib_synthetic.dat).

Sources:
  * USGS, Minsley et al. (2021), SkyTEM 304M survey of northeast Wisconsin,
    doi:10.5066/P93SY9LI, as packaged in DOI-USGS/gspy
    examples/data_files/skytem_csv/data/skytem_processed_data.csv
    (public domain; gspy applies CC0 1.0).
  * CSIRO SkyTEM survey of Bookpurnong (2006), as packaged in simpeg/simpeg
    examples/00_published/bookpurnong_inversion/bookpurnong_data/
    SK655CS_Bookpurnong_ZX_HM_TxInc_newDTM.txt (SimPEG: MIT licence; data made
    available with permission from CSIRO, acknowledge CSIRO when using them).
"""

import argparse
import csv
import os
import sys

DUMMY = "-999.25"
PV = 1e12  # V/(A.m^4) -> pV/(A.m^4)
# Comment records must not hold colons, tabs or asterisks (the reader warns on them).


def g5(v):
    """Five significant digits, no trailing noise."""
    return "%.5g" % v


def write_rows(path, header_lines, rows):
    with open(path, "w", newline="\n") as f:
        for h in header_lines:
            f.write("/ " + h + "\n")
        for r in rows:
            f.write(" ".join(r) + "\n")


def stable_sort_by_line(rows, key):
    """Keep every flightline whole and in its recorded order; lines ascending."""
    order = []
    groups = {}
    for r in rows:
        k = key(r)
        if k not in groups:
            groups[k] = []
            order.append(k)
        groups[k].append(r)
    out = []
    for k in sorted(order):
        out.extend(groups[k])
    return out


# --------------------------------------------------------------------------
# SkyTEM 304M, northeast Wisconsin (USGS, public domain): high-moment Z gates
# --------------------------------------------------------------------------
WISC_FILE = "skytem_processed_data.csv"
WISC_NULL = -9999.99
WISC_GATES = 22


def is_wisc_null(s):
    return abs(float(s) - WISC_NULL) < 1e-3


def make_wisconsin(src, outdir):
    path = os.path.join(src, WISC_FILE)
    with open(path, newline="") as f:
        table = list(csv.reader(f))
    head, body = table[0], table[1:]
    ix = {n: i for i, n in enumerate(head)}
    gates = [ix["HM_Data_%d" % g] for g in range(WISC_GATES)]
    rows = []
    dropped_alt = dropped_empty = 0
    for r in body:
        if is_wisc_null(r[ix["TX_ALTITUDE"]]) or is_wisc_null(r[ix["txrx_dz"]]):
            dropped_alt += 1
            continue
        if all(is_wisc_null(r[i]) for i in gates):
            dropped_empty += 1
            continue
        line = int(round(float(r[ix["LINE_NO"]])))
        alt = float(r[ix["TX_ALTITUDE"]])
        txrl = float(r[ix["ELEVATION"]]) + alt
        # txrx_dz is Rx height minus Tx height (z up); the vertical offset
        # column holds Tx minus Rx, so a receiver above the loop is negative.
        del0 = -float(r[ix["txrx_dz"]])
        out = [str(line), "%.1f" % float(r[ix["E_N83WTM"]]),
               "%.1f" % float(r[ix["N_N83WTM"]]), "%.2f" % alt,
               "%.2f" % txrl, "%.2f" % del0]
        for i in gates:
            out.append(DUMMY if is_wisc_null(r[i]) else g5(float(r[i]) * PV))
        rows.append(out)
    rows = stable_sort_by_line(rows, lambda r: int(r[0]))
    header = [
        "SkyTEM 304M high moment, vertical dB/dt, northeast Wisconsin 2021",
        "Source USGS data release doi 10.5066/P93SY9LI via DOI-USGS/gspy (public domain, CC0)",
        "Columns 1 flight line  2 easting  3 northing (NAD83 Wisconsin TM, m)",
        "         4 Tx terrain clearance (m)  5 Tx elevation = DEM + clearance (m)",
        "         6 vertical Tx-Rx offset, Tx minus Rx (m)",
        "         7-28 HM gates 1-22, dB/dt in pV/(A.m^4); -999.25 = culled gate",
    ]
    os.makedirs(outdir, exist_ok=True)
    write_rows(os.path.join(outdir, "wisc_hm_z.dat"), header, rows)
    lines = len({r[0] for r in rows})
    print("wisconsin: %d stations on %d lines (%d without altitude, %d without HM data dropped)"
          % (len(rows), lines, dropped_alt, dropped_empty))


# --------------------------------------------------------------------------
# SkyTEM high moment, Bookpurnong 2006 (CSIRO via SimPEG): Z gates 7-30
# --------------------------------------------------------------------------
BOOK_FILE = "SK655CS_Bookpurnong_ZX_HM_TxInc_newDTM_lines2001-2010.txt"
BOOK_FILE_FULL = "SK655CS_Bookpurnong_ZX_HM_TxInc_newDTM.txt"
# Lines 2001, 2002 and 2004 carry no DTM value, so their Tx elevation is unknown.
BOOK_LINES = (2003, 2005, 2006, 2007, 2008, 2009, 2010)


def make_bookpurnong(src, outdir):
    path = os.path.join(src, BOOK_FILE)
    if not os.path.exists(path):
        path = os.path.join(src, BOOK_FILE_FULL)
    with open(path) as f:
        lines = f.read().splitlines()
    rows = []
    for rec in lines[1:]:
        v = rec.split("\t")
        if len(v) < 65:
            continue
        line = int(v[1])
        if line not in BOOK_LINES:
            continue
        alt = float(v[10])               # laser clearance of the Tx frame
        txrl = float(v[15]) + alt         # DTM + clearance
        out = [str(line), "%.1f" % float(v[13]), "%.1f" % float(v[12]),
               "%.1f" % alt, "%.1f" % txrl]
        for s in v[17:41]:                # Z windows 7..30
            out.append(g5(float(s) * PV))
        rows.append(out)
    rows = stable_sort_by_line(rows, lambda r: int(r[0]))
    header = [
        "SkyTEM high moment (25 Hz), vertical dB/dt, Bookpurnong South Australia 2006",
        "Source CSIRO survey data distributed with SimPEG (MIT); acknowledge CSIRO",
        "Columns 1 flight line  2 easting  3 northing (GDA94 / MGA zone 54, m)",
        "         4 Tx laser clearance (m)  5 Tx elevation = DTM + clearance (m)",
        "         6-29 Z windows 7-30, dB/dt in pV/(A.turns.m^4)",
    ]
    os.makedirs(outdir, exist_ok=True)
    write_rows(os.path.join(outdir, "book_hm_z.dat"), header, rows)
    print("bookpurnong: %d stations on %d lines" % (len(rows), len({r[0] for r in rows})))
    # Station geometry of one whole line for the calibrated example.
    calib = [r[:5] + [DUMMY] * 24 for r in rows if r[0] == "2003"]
    cheader = [
        "Station geometry of flight line 2003 of the Bookpurnong SkyTEM survey (CSIRO, via SimPEG)",
        "Columns 1 flight line  2 easting  3 northing (GDA94 / MGA zone 54, m)",
        "         4 Tx clearance (m)  5 Tx elevation (m)",
        "         6-29 channels 1-24, placeholders (-999.25) until filled with modelled amplitudes",
    ]
    cdir = os.path.join(os.path.dirname(outdir), "calibrated_synthetic")
    os.makedirs(cdir, exist_ok=True)
    write_rows(os.path.join(cdir, "calib_stations.dat"), cheader, calib)
    print("calibrated: %d station positions" % len(calib))


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--wisconsin", help="folder with skytem_processed_data.csv")
    p.add_argument("--bookpurnong", help="folder with the Bookpurnong SkyTEM HM text file")
    p.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "examples"))
    a = p.parse_args()
    if not (a.wisconsin or a.bookpurnong):
        p.error("nothing to do")
    if a.wisconsin:
        make_wisconsin(a.wisconsin, os.path.join(a.out, "skytem_wisconsin_hm"))
    if a.bookpurnong:
        make_bookpurnong(a.bookpurnong, os.path.join(a.out, "skytem_bookpurnong_hm"))


if __name__ == "__main__":
    main()
