#!/usr/bin/env bash
# zqwfmt beside the tools it sits beside, on the same files of 2,000,000 lines:
#   lines/s   zqwfmt API_XX_XX - (one value per line) and awk '{print}';
#             zqwfmt -c 2 API_XX_XX - (a CSV column) and mawk -F, '{print $2}';
#             the best of 3 runs of each, outputs to /dev/null; zqwfmt with
#             its default threads (named after the rate: one per core it may
#             run on, at most 8, for these files), and with -j 1, 2 and 4;
#   instr/line  the whole zqwfmt process under callgrind,
#             (Ir(2,000,000 lines) - Ir(200,000 lines)) / 1,800,000, so that
#             loading and the first call are left out: converted lines, the CSV
#             column, and refused lines with every message shown. With -j 1:
#             callgrind runs threads one at a time and counts them all, and
#             with threads the reading thread's hand-over of each block adds
#             instructions that one thread does not spend, so that only one
#             thread's count compares with earlier figures.
#
# Usage: scripts/zqwfmt-speed.sh [ZQWFMT]
#   ZQWFMT defaults to the bench preset's build, configured and built first.
# Output: one line per figure, "<name> <value>".
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in awk mawk valgrind; do
  command -v "$tool" >/dev/null || { echo "zqwfmt-speed: $tool is not installed" >&2; exit 2; }
done
if [ $# -ge 1 ]; then
  zqwfmt=$1
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target zqwfmt >&2
  zqwfmt=build/bench/bin/zqwfmt
fi

work=$(mktemp -d -t zqwfmt-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT

# LINES lines of each kind: two-byte values, the same as the second field of
# a CSV line, and values one digit short after a first good one.
make_logs() {  # LINES SUFFIX
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%04X\n", i % 65536 }' >"$work/values$2"
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%d,%04X,ok\n", i, i % 65536 }' \
    >"$work/csv$2"
  awk -v n="$1" 'BEGIN { print "0A0B"; for (i = 1; i < n; i++) printf "%03X\n", i % 4096 }' \
    >"$work/refused$2"
}
make_logs 2000000 ""
make_logs 200000 .small

best_rate() {  # FILE COMMAND...: lines per second, the best of 3 runs
  local file=$1 best=0 start end rate
  shift
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" <"$file" >/dev/null 2>&1 || [ $? -eq 1 ]
    end=$(date +%s%N)
    rate=$((2000000 * 1000000000 / (end - start)))
    [ "$rate" -gt "$best" ] && best=$rate
  done
  awk -v r="$best" 'BEGIN { printf "%.1f M lines/s\n", r / 1e6 }'
}

instructions_per_line() {  # LOG ARGS...: callgrind over 2,000,000 and 200,000 lines
  local log=$1 size ir high low
  shift
  for size in "" .small; do
    valgrind --tool=callgrind --callgrind-out-file="$work/cg$size" \
      "$zqwfmt" "$@" <"$work/$log$size" >/dev/null 2>&1 || true
    ir=$(awk '/^summary:/ {print $2}' "$work/cg$size")
    if [ -z "$size" ]; then high=$ir; else low=$ir; fi
  done
  awk -v h="$high" -v l="$low" 'BEGIN { printf "%.0f\n", (h - l) / 1800000 }'
}

# zqwfmt's default for a log of this size: nproc counts the cores that the
# process may run on, as zqwfmt does.
cores=$(nproc)
threads=$((cores < 8 ? cores : 8))
echo "lines_per_second zqwfmt_values $(best_rate "$work/values" "$zqwfmt" API_XX_XX -) ($threads threads)"
echo "lines_per_second awk_print $(best_rate "$work/values" awk '{print}')"
echo "lines_per_second zqwfmt_csv_column $(best_rate "$work/csv" "$zqwfmt" -c 2 API_XX_XX -) ($threads threads)"
echo "lines_per_second mawk_field $(best_rate "$work/csv" mawk -F, '{print $2}')"
echo "lines_per_second zqwfmt_refused $(best_rate "$work/refused" "$zqwfmt" --max-errors 0 API_XX_XX -) ($threads threads)"
for jobs in 1 2 4; do
  echo "lines_per_second zqwfmt_values_j$jobs $(best_rate "$work/values" "$zqwfmt" -j $jobs API_XX_XX -)"
  echo "lines_per_second zqwfmt_csv_column_j$jobs $(best_rate "$work/csv" "$zqwfmt" -j $jobs -c 2 API_XX_XX -)"
done
echo "instructions_per_line values $(instructions_per_line values -j 1 API_XX_XX -)"
echo "instructions_per_line csv_column $(instructions_per_line csv -j 1 -c 2 API_XX_XX -)"
echo "instructions_per_line refused $(instructions_per_line refused -j 1 --max-errors 0 API_XX_XX -)"
