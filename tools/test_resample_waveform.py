#!/usr/bin/env python3
"""Tests of tools/resample_waveform.py (run by ctest, or directly)."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "resample_waveform.py")
VTEM = os.path.join(HERE, "..", "examples", "vtem_plus_synthetic",
                    "VTEM-plus-7.3ms-pulse-southernthomson.cfm")
sys.path.insert(0, HERE)
import resample_waveform as rw  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True)


def read_pairs(path):
    with open(path) as f:
        return [tuple(map(float, l.split())) for l in f if l.strip()]


class ResampleWaveform(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        p = os.path.join(self.dir, name)
        with open(p, "w") as f:
            f.write(text)
        return p

    def test_trapezoid_keeps_its_corners(self):
        # 0 -> 1 over 100 us, flat to 4.1 ms, 1 -> 0 over 20 us, sampled every 1 us.
        pts = []
        for k in range(4121):
            t = k * 1e-6
            c = min(t / 100e-6, 1.0) if t <= 4.1e-3 else max(1.0 - (t - 4.1e-3) / 20e-6, 0.0)
            pts.append((t, c))
        src = self.write("trap.txt", "".join("%.9e %.9e\n" % p for p in pts))
        out = os.path.join(self.dir, "out.txt")
        r = run(src, out, "--max", "4")
        self.assertEqual(r.returncode, 0, r.stderr)
        got = read_pairs(out)
        self.assertEqual(len(got), 4)
        for (t, c), (et, ec) in zip(got, [(0, 0), (100e-6, 1), (4.1e-3, 1), (4.12e-3, 0)]):
            self.assertAlmostEqual(t, et, delta=1e-9)
            self.assertAlmostEqual(c, ec, delta=1e-9)
        self.assertIn("largest difference: 0.0000", r.stdout)

    def test_measured_waveform_to_60_samples(self):
        full = rw.read_waveform(VTEM)
        self.assertEqual(len(full), 3841)
        out = os.path.join(self.dir, "vtem60.txt")
        r = run(VTEM, out, "--max", "60")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("3841", r.stdout)
        got = read_pairs(out)
        self.assertEqual(len(got), 60)
        # Starts and ends at zero current; the end is the end of the turn-off
        # (the first zero after the pulse, t = 0), not an earlier sample.
        self.assertEqual(got[0][1], 0.0)
        self.assertEqual(got[-1][1], 0.0)
        self.assertAlmostEqual(got[-1][0], 0.0, delta=1e-9)
        # tarvair's trimming leaves it alone: second and second-last samples
        # of at least 0.01 of the peak, no interval below one microsecond.
        self.assertGreaterEqual(got[1][1], 0.01)
        self.assertGreaterEqual(got[-2][1], 0.01)
        self.assertTrue(all(b[0] - a[0] >= 1e-6 for a, b in zip(got, got[1:])))
        # Every inner sample is a measured one, unchanged.
        for t, c in got[1:-1]:
            self.assertTrue(any(abs(t - ft) < 1e-12 and abs(c - fc) < 1e-8 for ft, fc in full
                                if abs(t - ft) < 1e-9), (t, c))
        # The peak stays, and the reduced waveform follows the measured one.
        self.assertEqual(max(c for _, c in got), 1.0)
        self.assertLess(float(r.stdout.rsplit(":", 1)[1].split()[0]), 0.005)

    def test_short_waveform_is_kept_and_maxwell_layout_read(self):
        src = self.write("m.txt", "MAXWELL CONFIGURATION\nx\nSTART OF DIGITAL WAVEFORM\nhead\n"
                                  "0 0\n1e-4 1\n2e-4 0.5\n3e-4 0\nEND OF DIGITAL WAVEFORM\n9 9\n")
        out = os.path.join(self.dir, "out.txt")
        r = run(src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read_pairs(out), [(0, 0), (1e-4, 1), (2e-4, 0.5), (3e-4, 0)])

    def test_errors(self):
        out = os.path.join(self.dir, "out.txt")
        bad = self.write("bad.txt", "0 0\n1e-4 one\n2e-4 0\n")
        r = run(bad, out)
        self.assertEqual(r.returncode, 1)
        self.assertIn("record 2 is not a time and a current", r.stderr)
        self.assertFalse(os.path.exists(out))
        r = run(bad, out, "--max", "201")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("--max must lie between 3 and 200", r.stderr)
        r = run(os.path.join(self.dir, "missing.txt"), out)
        self.assertEqual(r.returncode, 1)


if __name__ == "__main__":
    unittest.main()
