#!/usr/bin/env bash
# Sets up the build tools, builds tarvair into build/, and runs it on a
# bundled real survey (examples/skytem_bookpurnong_hm by default; give another
# example folder name as the first argument) in a scratch copy under
# build/example-run/, so the source tree stays clean. Shows the console, the
# listing file and the start of the run CDI file, and lists the outputs.
set -euo pipefail
cd "$(dirname "$0")/.."
example=${1:-skytem_bookpurnong_hm}
src=examples/$example
[ -d "$src" ] || { echo "no example folder $src" >&2; exit 2; }
./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tarvair
run=build/example-run/$example
rm -rf "$run"
mkdir -p "$run"
cp "$src"/* "$run"/
rm -f "$run"/README.md
par=$(cd "$run" && ls *.PAR | head -n 1)
stem=${par%%.*}
cd "$run"
# Standard input is closed: every pause continues at once.
../../tarvair "$par" 1 </dev/null
echo
echo "----- listing file $run/$stem.OUT -----"
cat "$stem.OUT"
echo
echo "----- first rows of the run CDI file $run/$stem.CDI -----"
head -n 12 "$stem.CDI"
echo
echo "----- outputs in $run -----"
ls -l
