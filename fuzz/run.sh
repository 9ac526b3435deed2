#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and UBSan)
# in build-fuzz/ and runs each for a while; installs clang and its libFuzzer
# runtime first when they are missing.
#   fuzz/run.sh [seconds per target, default 60] [target ...]
# FUZZ_JOBS=n runs n workers per target at once (default 1).
# Findings (crash-*, leak-*, timeout-*, oom-*) go to fuzz/out/<target>/; the
# corpus grows in fuzz/out/corpus-<target>/ and starts from the seeds in
# fuzz/seeds/<target>/. Exits with status 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}
build=$root/build-fuzz
# clang and its libFuzzer runtime, when missing.
tools/ensure-deps --fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVO_FUZZ=ON -DKELVO_TESTS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzzer.cc; do targets+=("$(basename "$f" .cc)"); done
fi
# Only the fuzz targets: the programs are not needed (and the instrumented
# self-extractor would not fit its image).
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
failed=0
for t in "${targets[@]}"; do
  # Absolute paths: a target may change its working directory at start-up.
  out=$root/fuzz/out/$t
  corpus=$root/fuzz/out/corpus-$t
  logs=$root/fuzz/out/logs-$t
  mkdir -p "$corpus" "$out" "$logs"
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds=("$root/fuzz/seeds/$t")
  echo "== $t for ${seconds}s, $jobs worker(s)"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  # Standard output and error of the target are closed (-close_fd_mask=3):
  # the programs' listings and progress would flood the log; sanitizer
  # reports still reach the log.
  if (cd "$logs" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=3 "${parallel[@]}" -artifact_prefix="$out/" -print_final_stats=1 \
      "$corpus" "${seeds[@]}" >"$logs/run.log" 2>&1); then
    tail -n 3 "$logs/run.log"
  else
    failed=1
    echo "!! $t found a fault; see $logs/ and $out/"
    grep -h -A 30 "ERROR\|==ERROR\|deadly signal\|Timeout" "$logs"/*.log | head -n 60 || true
  fi
  if ls "$out" | grep -q .; then
    failed=1
    echo "!! findings in $out:"; ls "$out"
  fi
done
exit $failed
