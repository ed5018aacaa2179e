#!/usr/bin/env bash
# Times the archive reader (bench_archive) against unar on the same two archives, and compares
# the packer's LZ output with gzip -9 on the same input. Usage: bench/archive_vs_unar.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
if [ ! -x "$build/bench/bench_archive" ]; then
  cmake -S . -B "$build" -DORMINDALE_BENCH=ON -DORMINDALE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target bench_archive -j"$(nproc)" >/dev/null
fi
data="$build/archive-bench"
mkdir -p "$data"
ORMINDALE_BENCH_DIR="$data" "$build/bench/bench_archive" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
for tag in mixed audio; do
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    unar -q -o - "$data/$tag.rar" > /dev/null
    end=$(date +%s.%N)
    t=$(echo "($end - $start) * 1000" | bc -l)
    best=$(printf '%s\n%s\n' "${best:-$t}" "$t" | sort -g | head -1)
  done
  printf 'unar %-6s %8.1f ms (best of 3, to /dev/null)\n' "$tag" "$best"
done
for tag in mixed audio; do
  printf '%-6s input %10d  ours %10d  gzip -9 %10d bytes\n' "$tag" "$(stat -c %s "$data/$tag.bin")" \
    "$(stat -c %s "$data/$tag.rar")" "$(gzip -9 -n -c "$data/$tag.bin" | wc -c)"
done
