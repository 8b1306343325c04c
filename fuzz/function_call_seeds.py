#!/usr/bin/env python3
"""Writes the seed corpus of the FunctionCall fuzzer.

A fuzz input chooses a listed function by its first byte, the byte modulo
the number of functions (see function_call_fuzzer.cpp), so that byte depends
on where the function stands in the list. The committed seeds therefore leave
it out, and this script puts it in front, from the table of functions:

  <identifier>-<n>   the input text of a call of that function;
  ini-<identifier>   the input text, a NUL, and the INI file beside the module;
  unlisted-<n>       a whole fuzz input, copied as it is (its identifier is
                     spelt out, so it depends on no place in the list).

Every function of the table also gets its converted and its refused input.
A seed named after a function the table does not hold stops the script.

Usage: function_call_seeds.py TABLE SEEDS OUTPUT
"""

from __future__ import annotations

import shutil
import sys
from pathlib import Path

FIRST_WITH_INI = 0x80
FIRST_FREE_IDENTIFIER = 0xC0
# Each mode's bytes must reach every function.
MOST_FUNCTIONS = FIRST_FREE_IDENTIFIER - FIRST_WITH_INI


def read_table(path: Path) -> list[dict[str, str]]:
    lines = [line for line in path.read_text().splitlines() if line and not line.startswith("#")]
    head = lines[0].split("\t")
    return [dict(zip(head, line.split("\t"))) for line in lines[1:]]


def choosing_byte(index: int, count: int, first: int) -> bytes:
    """The first byte from `first` up that chooses function `index` of `count`."""
    return bytes([first + (index - first) % count])


def main(table_path: Path, seeds: Path, output: Path) -> int:
    functions = read_table(table_path)
    index = {row["identifier"]: i for i, row in enumerate(functions)}
    count = len(functions)
    if count > MOST_FUNCTIONS:
        print(f"{table_path}: the fuzz inputs choose among {MOST_FUNCTIONS} functions at most",
              file=sys.stderr)
        return 1
    if output.exists():
        shutil.rmtree(output)
    output.mkdir(parents=True)

    for i, row in enumerate(functions):
        for column in ("converted", "refused"):
            if row[column] != "-":
                lead = choosing_byte(i, count, 0)
                (output / f"{row['identifier']}-{column}").write_bytes(lead + row[column].encode())

    for seed in sorted(seeds.iterdir()):
        if seed.name.startswith("unlisted-"):
            shutil.copyfile(seed, output / seed.name)
            continue
        with_ini = seed.name.startswith("ini-")
        identifier = seed.name[len("ini-"):] if with_ini else seed.name.rpartition("-")[0]
        if identifier not in index:
            print(f"{seed}: names no function of {table_path}", file=sys.stderr)
            return 1
        lead = choosing_byte(index[identifier], count, FIRST_WITH_INI if with_ini else 0)
        (output / seed.name).write_bytes(lead + seed.read_bytes())
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])))
