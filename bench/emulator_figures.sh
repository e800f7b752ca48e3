#!/usr/bin/env bash
# The emulator's figures on the corpus, beside libvterm's: instructions a byte, counted by
# callgrind inside EmulateText and vterm_input_write alone (the same on a busy machine),
# then MB/s from RUNS runs of bench_emulator_bench, as the minimum and the median.
#   bench/emulator_figures.sh [RUNS] [BENCH_PROGRAM]     # defaults: 7, build-bench/...
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
bench=${2:-build-bench/bench/bench_emulator_bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bytes the benchmark feeds in one pass: every screen of the corpus.
corpus_bytes=$(find tests/corpus/ansi -type f \( -name '*.ans' -o -name '*.ANS' -o -name '*.avt' \) \
  -printf '%s\n' | awk '{ total += $1 } END { print total }')

# Instructions inside FUNCTION over the passes of BENCHMARK, divided by the bytes fed.
instructions_a_byte() {
  local function=$1 benchmark=$2
  valgrind --tool=callgrind --callgrind-out-file="$work/$benchmark.out" \
    --toggle-collect="$function" "$bench" --benchmark_filter="^$benchmark\$" \
    --benchmark_min_time=0 >"$work/$benchmark.txt" 2>/dev/null
  awk -v benchmark="$benchmark" -v bytes="$corpus_bytes" '
    FNR == 1 { file++ }
    file == 1 && /^summary:/ { instructions = $2 }
    file == 2 && $1 == benchmark { iterations = $6 }
    END { printf "%.1f", instructions / (iterations * bytes) }
  ' "$work/$benchmark.out" "$work/$benchmark.txt"
}

emulator_ir=$(instructions_a_byte 'hgp::doorkit::LocalEmulator::EmulateText*' EmulateCorpus)
vterm_ir=$(instructions_a_byte 'vterm_input_write' VtermCorpus)
echo "corpus of $corpus_bytes bytes; instructions a byte: emulator $emulator_ir, libvterm $vterm_ir"

for run in $(seq "$runs"); do
  "$bench" 2>/dev/null | grep '^corpus:' >>"$work/rates"
done
# corpus: emulator E MB/s, libvterm V MB/s (MB = 10^6 bytes), ratio R
summary() {
  local column=$1 name=$2
  sort -g <(awk -v column="$column" '{ print $column }' "$work/rates") |
    awk -v name="$name" '{ value[NR] = $1 }
      END { printf "%s min %s median %s\n", name, value[1], value[int((NR + 1) / 2)] }'
}
echo "over $runs runs (MB = 10^6 bytes):"
summary 3 "  emulator MB/s"
summary 6 "  libvterm MB/s"
summary 13 "  ratio"
