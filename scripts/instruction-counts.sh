#!/usr/bin/env bash
# Instructions per FunctionCall+FreeData pair, counted by callgrind over the
# benchmark workload (bench/workload.h), per group and for the
# whole workload:
#   (Ir(1200 rounds) - Ir(200 rounds)) / (1000 x calls per round)
# Only instructions executed inside FunctionCall and FreeData are counted
# (--toggle-collect), so the host's own loop is not in the figure, and the
# difference of two runs removes loading and first-call work (reading the INI).
# The host measures the library from a copy of its own with the benchmark INI
# beside it, so that the duration functions fill real templates.
#
# Usage: scripts/instruction-counts.sh [LIBRARY]
#   LIBRARY defaults to the bench preset's build, which the script configures
#   and builds first (the host always comes from there). JOBS=n sets how many
#   valgrind runs go at once (every core by default).
# Output: one line "instructions_per_call GROUP=<n>" per group, ALL last.
# Exits with an error, after printing every figure, when a group costs more
# than its target below or has none.
set -euo pipefail
cd "$(dirname "$0")/.."

LOW=200
HIGH=1200

# The most instructions per call each group may cost (docs/performance.md
# says where they come from).
declare -A TARGET=(
  [API2_FORMAT1]=280
  [API_XX_XX]=330
  [API_DATE_from_JJMMAA_UNM]=480
  [API_DATE_from_JJMMAA_BCD]=480
  [API_DATE_from_AAMMJJ_BCD]=480
  [API_DATE_from_AAAAMMJJ_BCD]=480
  [API_DATE_from_AAJJJJJJ_ASCII]=480
  [API_CD_XXXX]=559
  [API_TEMPS_ECOULE_7OCTETS]=1750
  [API_TEMPS_JJHHMMSS_4OCTETS]=1425
  [API_MIN_SEC_2OCTETS]=900
  [API_CODE_INJECTEUR]=367
  [REFUSED]=100
  [UNKNOWN]=93
  [ALL]=300
)
JOBS=${JOBS:-$(nproc)}
HOST=build/bench/bin/zqw_instruction_host

command -v valgrind >/dev/null || { echo "instruction-counts: valgrind is not installed" >&2; exit 2; }
cmake --preset bench >/dev/null
cmake --build --preset bench --target zqw_instruction_host >&2
library=${1:-build/bench/bin/ZQWFormattingAPI.so}
[ -f "$library" ] || { echo "instruction-counts: no such library: $library" >&2; exit 2; }

stage=$(mktemp -d -t zqw-instructions.XXXXXX)
trap 'rm -rf "$stage"' EXIT

count_run() {  # GROUP ROUNDS
  valgrind --tool=callgrind --callgrind-out-file="$stage/cg.$1.$2" \
    --toggle-collect=FunctionCall --toggle-collect=FreeData \
    "$HOST" "$library" "$2" "$1" >"$stage/log.$1.$2" 2>&1 || echo "$1 $2" >>"$stage/failed"
}

mapfile -t groups < <("$HOST" --list)
for entry in "${groups[@]}"; do
  for rounds in $LOW $HIGH; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
    count_run "${entry% *}" "$rounds" &
  done
done
wait

if [ -s "$stage/failed" ]; then
  read -r group rounds <"$stage/failed"
  echo "instruction-counts: $(wc -l <"$stage/failed") run(s) failed; the first," \
    "$group over $rounds rounds:" >&2
  tail -n 20 "$stage/log.$group.$rounds" >&2
  exit 1
fi

echo "# $library: instructions inside FunctionCall+FreeData per call," \
  "(Ir($HIGH)-Ir($LOW))/($((HIGH - LOW)) x calls per round)"
over=()
for entry in "${groups[@]}"; do
  group=${entry% *}
  low=$(awk '/^summary:/ {print $2}' "$stage/cg.$group.$LOW")
  high=$(awk '/^summary:/ {print $2}' "$stage/cg.$group.$HIGH")
  if [ -z "$low" ] || [ -z "$high" ] || [ "$high" -le "$low" ]; then
    echo "instruction-counts: no instructions counted for $group" >&2
    exit 1
  fi
  figure=$(awk -v low="$low" -v high="$high" -v calls="${entry##* }" -v rounds=$((HIGH - LOW)) \
    'BEGIN { printf "%.1f", (high - low) / (rounds * calls) }')
  echo "instructions_per_call $group=$figure"
  target=${TARGET[$group]:-}
  if [ -z "$target" ]; then
    over+=("$group has no target in $0")
  elif awk -v figure="$figure" -v target="$target" 'BEGIN { exit !(figure > target) }'; then
    over+=("$group costs $figure, over its target of $target")
  fi
done
if [ ${#over[@]} -gt 0 ]; then
  printf 'instruction-counts: %s\n' "${over[@]}" >&2
  exit 1
fi
