#!/usr/bin/env bash
# Fuzzes the loader, one libFuzzer binary per picture kind, under the
# address and undefined-behaviour sanitizers.  SECONDS (default 300) is the
# total time, shared by the kinds and run two at a time.  New findings
# land in build-fuzz/findings/KIND/; a crashing or slow input worth keeping
# goes to fuzz/regressions/ as KIND-what-it-shows.EXT, where the tests
# decode it on every run.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-300}
MORLINDE_WITH_FUZZ=1 bash scripts/install-deps.sh

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORLINDE_BUILD_FUZZ=ON -DMORLINDE_BUILD_TESTS=OFF -DMORLINDE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
kinds=(bmp jpeg tiff gif png heif avif jxl webp)
cmake --build build-fuzz --parallel "$(nproc)" --target "${kinds[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
per_kind=$((total / ${#kinds[@]}))
run_kind() {
  local kind=$1
  local work=build-fuzz/corpus/$kind findings=build-fuzz/findings/$kind
  mkdir -p "$work" "$findings"
  # Every limit a hostile file must stay within: 2 s a file, and memory for
  # the largest picture plus a bound.
  build-fuzz/fuzz/fuzz_"$kind" -max_total_time="$per_kind" -timeout=10 -report_slow_units=2 \
    -rss_limit_mb=4096 -malloc_limit_mb=2600 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" fuzz/corpus/"$kind" >"build-fuzz/$kind.log" 2>&1 || true
  echo "== $kind: $(grep -E 'stat::number_executed_units|cov:' "build-fuzz/$kind.log" | tail -2 | tr '\n' ' ')"
  ls "$findings" | sed "s|^|   finding: $findings/|"
}
pids=()
for kind in "${kinds[@]}"; do
  run_kind "$kind" &
  pids+=($!)
  if ((${#pids[@]} >= $(nproc))); then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
wait
