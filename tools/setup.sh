#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# GLPK, the independent LP solver of the solver's cross-checks and benchmark.
[ -f /usr/include/glpk.h ] || need+=(libglpk-dev)
# cairo and libpng for the section images of tarvair-sections, found by
# CMake through pkg-config.
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
[ -f /usr/include/png.h ] || need+=(libpng-dev)
# Clang's libFuzzer and sanitizer run-times, for the fuzz targets.
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
