#!/usr/bin/env bash
# Parses the same generated 20 MB .x text file with our reader (bench_xparse) and with
# `assimp info --raw` (Debian's assimp-utils), and prints both rates in MB/s side by side.
# Usage: bash bench/xparse_vs_assimp.sh [build dir, default build-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-bench}
command -v assimp >/dev/null || { echo "assimp is not installed (Debian package assimp-utils)"; exit 1; }
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DORMINDALE_BENCH=ON >/dev/null
cmake --build "$dir" --target bench_xparse -j"$(nproc)" >/dev/null
echo "== ours (bench_xparse)"
"$dir/bench/bench_xparse" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true | grep -E "median|Benchmark"
file="$dir/bench_xparse.x"
bytes=$(stat -c %s "$file")
echo "== assimp info --raw on the same $((bytes / 1048576)) MB file (whole process, best of 3)"
best=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  assimp info "$file" --raw --silent >/dev/null
  end=$(date +%s.%N)
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
done
awk -v t="$best" -v n="$bytes" 'BEGIN { printf "assimp: %.3f s, %.1f MB/s\n", t, n / 1048576 / t }'
