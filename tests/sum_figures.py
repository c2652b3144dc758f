#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Sums the figures of a test run, read from ctest's JUnit results.

Every test prints its figures (tests/support/figures.h, fuzz/run_fuzz.sh)
as lines "[ FIGURE ] KEY=VALUE" among its output, which `ctest
--output-junit FILE` keeps in each test case's <system-out>. A key whose
values are all whole numbers is a count, and its values are added; any
other value is a set of words separated by spaces, and the sets are
joined, each word kept once and the words sorted, as the tests end in no
set order. The sums are printed as key=value lines, keys in the order
first met, with every byte that is not printable ASCII shown as \\xHH: a
figure may carry a test's hostile TERM.

Usage: sum_figures.py JUNIT_FILE...   (a file that does not exist adds nothing)
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

MARK = b"[ FIGURE ] "
_WHOLE = re.compile(rb"-?[0-9]+")


def escaped(raw: bytes) -> str:
    return "".join(chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02X}" for b in raw)


def figure_lines(path):
    """(test case, line) for every figure line of a JUnit file's test cases."""
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        out = case.find("system-out")
        text = out.text if out is not None and out.text else ""
        for line in text.encode("utf-8", "surrogateescape").split(b"\n"):
            if line.startswith(MARK):
                yield case.get("name", "?"), line[len(MARK):].rstrip(b"\r")


def sum_figures(paths):
    """The summed figures of the files, as (key, value) pairs of text."""
    values = {}  # key -> every value met, in order; dicts keep the keys' order
    for path in paths:
        try:
            lines = list(figure_lines(path))
        except FileNotFoundError:
            continue
        for case, line in lines:
            key, equals, value = line.partition(b"=")
            if not equals or not key:
                raise ValueError(f"{path}: {case}: not a key=value figure: {escaped(line)}")
            values.setdefault(key, []).append(value)
    sums = []
    for key, given in values.items():
        if all(_WHOLE.fullmatch(v) for v in given):
            total = str(sum(int(v) for v in given)).encode()
        else:
            total = b" ".join(sorted({w for v in given for w in v.split(b" ") if w}))
        sums.append((escaped(key), escaped(total)))
    return sums


def main(argv):
    try:
        sums = sum_figures(argv[1:])
    except (OSError, ValueError, ElementTree.ParseError) as e:
        print(f"sum_figures: {e}", file=sys.stderr)
        return 1
    for key, value in sums:
        print(f"{key}={value}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
