#!/usr/bin/env bash
# The main job: builds the Linux release, lays out its bundle (the plug-in,
# zqwfmt and the example INI side by side) in build/sample, and converts a
# handful of sample values through it as a technician would.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh linux
cmake --preset release >/dev/null
cmake --build --preset release --target ZQWFormattingAPI zqwfmt zqw_third_party_notices
rm -rf build/sample
# The bundle's flat layout, as a host deploys it (a plain install puts zqwfmt
# in bin/ and the plug-in under lib/).
cmake --install build/release --prefix build/sample --component bundle >/dev/null

sample() {
  echo "\$ zqwfmt $*"
  build/sample/zqwfmt "$@"
}

sample --list
# Every function on the converted input of the table of functions, which
# also says what it must give.
while IFS=$'\t' read -r id _ _ converted expected _; do
  [ "$id" = identifier ] && continue
  echo "\$ zqwfmt $id $converted"
  output=$(build/sample/zqwfmt "$id" "$converted")
  echo "$output"
  if [ "$output" != "$expected" ]; then
    echo "run-sample: $id gave \"$output\", tests/catalogue/functions.tsv says \"$expected\"" >&2
    exit 1
  fi
done < <(grep -v '^#' tests/catalogue/functions.tsv)
# What the example INI changes: the date error label, and templates filled
# with the largest values.
sample API_DATE_from_JJMMAA_UNM 200C0F
sample API_TEMPS_ECOULE_7OCTETS FFFFFFFFFFFFFF
sample API_MIN_SEC_2OCTETS FFFF
printf '0A0B\r\n0102\r\n' >build/sample/values.log
echo "\$ zqwfmt API_XX_XX - <values.log"
build/sample/zqwfmt API_XX_XX - <build/sample/values.log
# A refused input is named on standard error and makes the exit status 1.
sample API_XX_XX 0A0 || echo "(exit status $?)"
