#!/usr/bin/env python3
"""Makes examples/geotem_mount_isa_x/geotem_x.dat from the GEOTEM survey data
Geotem_GSQ823.dat (Geological Survey of Queensland open file CR 823, 1996, as
distributed by Geoscience Australia's ga-aem, GPL v2).

Kept, unchanged in value: every 3rd record of both flight lines, and the
columns line (2), fiducial (4), easting and northing GDA94/MGA54 (7, 8), radar
altitude (9) and the 16 off-time X-component channels in ppm (20-35).

usage: make_geotem_example.py <Geotem_GSQ823.dat> <output>
"""
import sys

src, dst = sys.argv[1], sys.argv[2]
with open(src) as f:
    records = [r.split() for r in f.read().split("\n") if r.strip()]
keep = [2, 4, 7, 8, 9] + list(range(20, 36))
with open(dst, "w") as out:
    out.write("/ GEOTEM (deep), 25 Hz, 4.108 ms half-sine pulse, X component off-time ppm\n")
    out.write("/ Mount Isa, Queensland, 1996: Geological Survey of Queensland open file CR 823 (BHP),\n")
    out.write("/ via Geoscience Australia ga-aem (GPL v2); every 3rd record of lines 10010 and 22810\n")
    out.write("/ Columns 1 line  2 fiducial  3 easting  4 northing (GDA94 / MGA54, m)  5 radar altitude (m)\n")
    out.write("/         6-21 X off-time channels 1-16 (ppm)\n")
    for i, r in enumerate(records):
        if i % 3:
            continue
        out.write(" ".join(r[c - 1] for c in keep) + "\n")
