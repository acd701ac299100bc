"""Runs tarvair-sections on the synthetic two-line run and checks with
Python's standard XML parser that every SVG it writes is well-formed, is an
SVG document and names its flightline in its <title>, and that every image
the index page shows exists. Usage: check_svg.py TARVAIR_SECTIONS FIXTURES OUTDIR"""
import html.parser
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

exe, fixtures, out = sys.argv[1:4]
lines = ["1001", "1002"]
subprocess.run([exe, "--out", out] + [os.path.join(fixtures, "SYN_%s.xyz" % l) for l in lines], check=True)
svg = "{http://www.w3.org/2000/svg}"
for l in lines:
    root = ET.parse(os.path.join(out, "SYN_%s.svg" % l)).getroot()
    assert root.tag == svg + "svg", root.tag
    title = root.find(svg + "title")
    assert title is not None and title.text == "Line %s - Synthetic blocks & <two> lines" % l, title

class Images(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.src = []
    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.src.append(dict(attrs)["src"])

p = Images()
with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
    p.feed(f.read())
assert p.src == ["SYN_%s.png" % l for l in lines], p.src
for s in p.src:
    assert os.path.isfile(os.path.join(out, s)), s
print("SVG and index checked:", ", ".join(lines))
