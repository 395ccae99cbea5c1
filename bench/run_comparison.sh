#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks with the OpenCV comparison and prints the tables:
# Morlinde's display run and stages against OpenCV (interleaved medians and
# ratios) with the speed targets, the resampler grid (every method and ratio
# on each kernel build), CalcAve against Qt's JPEG decode, and the per-stage
# throughput of the reference and the fast path.
# Usage: bench/run_comparison.sh [ROUNDS]  (the grid keeps its own 5 rounds)
# Installs libopencv-dev when missing (MORLINDE_WITH_OPENCV=1 install-deps).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-11}"
MORLINDE_WITH_OPENCV=1 bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORLINDE_BUILD_GUI=OFF \
  -DMORLINDE_BUILD_TESTS=OFF -DMORLINDE_BENCH_OPENCV=ON >/dev/null
targets=(opencv_compare zoom_grid display_bench whole_picture_bench)
if grep -q '^calcave_jpeg_compare:' <(cmake --build build-bench --target help 2>/dev/null); then
  targets+=(calcave_jpeg_compare)
fi
cmake --build build-bench --parallel "$(nproc)" --target "${targets[@]}" >/dev/null

echo "== Display run and stages against OpenCV =="
echo "(Mor = Morlinde fast path, OCV = OpenCV; M1/O1 = Morlinde 1 thread / OpenCV 1 thread, and so on)"
build-bench/bench/opencv_compare "$rounds"
echo
echo "== Resampler grid: methods x ratios x kernel builds x threads, against OpenCV resize =="
build-bench/bench/zoom_grid || echo "zoom_grid: some output differs from the literal resampler (MISMATCH lines above)"
echo
if [[ -x build-bench/bench/calcave_jpeg_compare ]]; then
  echo "== Statistics of a load =="
  build-bench/bench/calcave_jpeg_compare 5
  echo
fi
echo "== Whole-picture render, 15000 x 15000 =="
build-bench/bench/whole_picture_bench
echo
echo "== Throughput, reference against fast path (Mpx/s of output) =="
build-bench/bench/display_bench --benchmark_counters_tabular=true
