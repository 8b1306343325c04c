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
sample API2_FORMAT1 abc 0C0B0F
sample API_DATE_from_JJMMAA_UNM 0C0B0F 200C0F
sample API_DATE_from_JJMMAA_BCD 050312
sample API_DATE_from_AAMMJJ_BCD 120305
sample API_DATE_from_AAAAMMJJ_BCD 20120305
sample API_DATE_from_AAJJJJJJ_ASCII 32303435 39333635
sample API_TEMPS_ECOULE_7OCTETS 01000A0001E240 FFFFFFFFFFFFFF
sample API_TEMPS_JJHHMMSS_4OCTETS 0001E240
sample API_MIN_SEC_2OCTETS 0E10 FFFF
sample API_XX_XX 0A0B FF64
sample API_CD_XXXX 01020304 00000102
sample API_CODE_INJECTEUR 0102030A1F
printf '0A0B\r\n0102\r\n' >build/sample/values.log
echo "\$ zqwfmt API_XX_XX - <values.log"
build/sample/zqwfmt API_XX_XX - <build/sample/values.log
# A refused input is named on standard error and makes the exit status 1.
sample API_XX_XX 0A0 || echo "(exit status $?)"
