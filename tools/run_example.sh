#!/usr/bin/env bash
# Sets up the build tools, builds tarvair into build/, and runs it on the
# bundled demo survey (examples/demo) in a scratch copy under build/, so the
# source tree stays clean. Shows the console (banner, messages, summary) and
# then the listing file with the echo of the PAR values.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tarvair
run=build/demo-run
rm -rf "$run"
mkdir -p "$run"
cp examples/demo/DEMO.PAR examples/demo/DEMO.XYZ "$run"/
cd "$run"
# Standard input is closed: every pause continues at once.
../tarvair DEMO.PAR </dev/null
echo
echo "----- listing file $run/DEMO.OUT -----"
cat DEMO.OUT
