#!/usr/bin/env bash
# Sets up, builds and runs every test. Standard input is closed so that no
# test can wait for a terminal. Then, when Clang's libFuzzer is there, the
# fuzz targets of the PAR reader, the survey record reader, the waveform file
# reader and the BDB reader are built with the address and
# undefined-behaviour sanitizers, and each runs for a short fixed time
# (TARV_FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARV_BUILD_TESTS=ON -DTARV_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" </dev/null

if command -v clang++ >/dev/null && ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARV_SANITIZE=ON -DTARV_FUZZ=ON -DTARV_BUILD_TESTS=OFF \
    -DTARV_FUZZ_SECONDS="${TARV_FUZZ_SECONDS:-20}" >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target fuzz_par_reader fuzz_survey_record fuzz_waveform fuzz_bdb
  ctest --test-dir build-fuzz -L fuzz --output-on-failure </dev/null
else
  echo "fuzz targets skipped: Clang with libFuzzer (clang, libclang-rt-dev) is not installed"
fi
