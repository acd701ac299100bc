#!/usr/bin/env python3
"""Reduce a long transmitter waveform to at most N samples (default 200),
keeping its ramps, for a tarvair "#WAVEFORM#" file.

tarvair reads at most 200 samples of a waveform file. Measured waveforms of
real systems often hold thousands (a central-loop helicopter waveform sampled
at 192 kHz has 3841 over one half period). This tool:

1. reads the waveform (plain layout: time in seconds and current per line;
   or the Maxwell layout between "START OF DIGITAL WAVEFORM" and
   "END OF DIGITAL WAVEFORM"); blank lines and lines starting with '#' or
   '/' are skipped;
2. keeps the pulse itself, from the last sample of zero current (or of
   the other sign) before the current rises above Z times the peak to the
   first sample of zero current (or of the other sign) after it has fallen
   below; the samples of smaller current in between are left out, so that
   tarvair's trimming of tiny tails leaves the end of the waveform (the time
   zero of the channels) where it is. These two end samples are written with
   a current of exactly 0, since tarvair needs a waveform that starts and
   ends at zero current;
3. removes, one at a time, the sample whose removal changes the piecewise-
   linear waveform least (the smallest triangle it forms with its two
   neighbours, times scaled by the pulse length and currents by the peak), so
   the corners where a ramp starts or ends stay and straight stretches thin
   out first, until N samples remain. The first and last samples and the
   peak always stay;
4. writes the kept samples (every kept sample is a measured one; only the
   two end samples are set to 0) as "time current" lines in the plain
   layout.

Usage:
    resample_waveform.py INPUT OUTPUT [--max N] [--zero Z]

--zero Z: currents with abs(current) <= Z times the peak count as zero when
          the pulse ends are found (default 0.01, the threshold below which
          tarvair trims the tails of a waveform).
It prints the sample counts and the largest current difference between the
input waveform and the reduced one (as a fraction of the peak).
"""
import argparse
import heapq
import sys


def read_waveform(path):
    with open(path) as f:
        lines = [l.rstrip("\r\n") for l in f]
    samples = []
    body = lines
    if lines and lines[0].rstrip() == "MAXWELL CONFIGURATION":
        start = next((i for i, l in enumerate(lines) if l.rstrip() == "START OF DIGITAL WAVEFORM"), None)
        if start is None:
            raise ValueError("no START OF DIGITAL WAVEFORM record")
        body = []
        for l in lines[start + 2:]:
            if l.rstrip() == "END OF DIGITAL WAVEFORM":
                break
            body.append(l)
    for n, l in enumerate(body, 1):
        s = l.strip()
        if not s or s[0] in "#/":
            continue
        parts = s.replace(",", " ").split()
        try:
            samples.append((float(parts[0]), float(parts[1])))
        except (ValueError, IndexError):
            raise ValueError("record %d is not a time and a current: %r" % (n, l))
    return samples


def pulse_part(samples, zero):
    peak = max(abs(c) for _, c in samples)
    if peak == 0:
        raise ValueError("the waveform has no current")
    nz = [i for i, (_, c) in enumerate(samples) if abs(c) > zero * peak]
    a, b = nz[0], nz[-1]
    sign = 1.0 if samples[b][1] > 0 else -1.0
    # The end of the pulse is the first sample after it whose current is 0
    # or of the other sign: its time is the time zero of the channels (the
    # end of the turn-off), so the small currents just before it are dropped
    # rather than letting the end move to the first of them.
    last = next((k for k in range(b + 1, len(samples)) if sign * samples[k][1] <= 0.0),
                min(b + 1, len(samples) - 1))
    first = next((k for k in range(a - 1, -1, -1) if sign * samples[k][1] <= 0.0), max(a - 1, 0))
    pulse = [samples[first]] + samples[a:b + 1] + [samples[last]]
    pulse[0] = (pulse[0][0], 0.0)
    pulse[-1] = (pulse[-1][0], 0.0)
    return pulse, peak


def reduce_samples(samples, n_max, peak):
    n = len(samples)
    if n <= n_max:
        return list(samples)
    t0, t1 = samples[0][0], samples[-1][0]
    tscale = (t1 - t0) or 1.0
    pts = [((t - t0) / tscale, c / peak) for t, c in samples]
    ipeak = max(range(n), key=lambda i: abs(samples[i][1]))
    prev = list(range(-1, n - 1))
    nxt = list(range(1, n + 1))
    alive = [True] * n

    def area(i):
        a, b, c = pts[prev[i]], pts[i], pts[nxt[i]]
        return abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2

    heap = [(area(i), i) for i in range(1, n - 1) if i != ipeak]
    heapq.heapify(heap)
    stamp = [0] * n
    heap = [(a, i, 0) for a, i in heap]
    heapq.heapify(heap)
    count = n
    while count > n_max and heap:
        a, i, s = heapq.heappop(heap)
        if not alive[i] or s != stamp[i]:
            continue
        alive[i] = False
        count -= 1
        p, q = prev[i], nxt[i]
        nxt[p] = q
        prev[q] = p
        for j in (p, q):
            if 0 < j < n - 1 and j != ipeak and alive[j]:
                stamp[j] += 1
                heapq.heappush(heap, (area(j), j, stamp[j]))
    return [samples[i] for i in range(n) if alive[i]]


def max_difference(full, reduced, peak):
    worst = 0.0
    k = 0
    for t, c in full:
        while k + 1 < len(reduced) - 1 and reduced[k + 1][0] <= t:
            k += 1
        (ta, ca), (tb, cb) = reduced[k], reduced[min(k + 1, len(reduced) - 1)]
        v = ca if tb == ta else ca + (cb - ca) * (t - ta) / (tb - ta)
        worst = max(worst, abs(v - c) / peak)
    return worst


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("input")
    ap.add_argument("output")
    ap.add_argument("--max", type=int, default=200, help="most samples kept (3..200, default 200)")
    ap.add_argument("--zero", type=float, default=0.01,
                    help="fraction of the peak counted as zero current (default 0.01)")
    args = ap.parse_args(argv)
    if not 3 <= args.max <= 200:
        ap.error("--max must lie between 3 and 200")
    try:
        samples = read_waveform(args.input)
        if len(samples) < 3:
            raise ValueError("fewer than 3 samples")
        pulse, peak = pulse_part(samples, args.zero)
        kept = reduce_samples(pulse, args.max, peak)
    except (OSError, ValueError) as e:
        print("resample_waveform: %s: %s" % (args.input, e), file=sys.stderr)
        return 1
    with open(args.output, "w") as f:
        for t, c in kept:
            f.write("%.10e %.8e\n" % (t, c))
    print("samples in %s: %d; in the pulse: %d; written to %s: %d; largest difference: %.4f of the peak"
          % (args.input, len(samples), len(pulse), args.output, len(kept),
             max_difference(pulse, kept, peak)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
