#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The summary that ends `make test`, read from what its steps left.

scripts/test_all.sh writes, in the log directory, `steps` (one line a step,
in the order shown: NAME|KIND|LABEL) and for each step NAME.status ("RC
SECONDS", once it ended). A `check` is one item that passed, failed or
was skipped (status 77). A
`preset` was built (NAME-build.status), then tested (NAME-tests.status):
its totals and its figures come from ctest's own JUnit results (NAME.xml),
the figures summed by tests/sum_figures.py and written, preset by preset,
to LOG_DIR/figures.txt, which the summary names: the summary itself is
the steps and their results. Everything shown that a
test or a log could have written is escaped as the figures are.

Usage: test_summary.py LOG_DIR   (exit status 1 when anything failed)
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from sum_figures import escaped, sum_figures  # noqa: E402


# The exit status of a check that could not run here (a tool missing, or
# not root), as ctest and automake take it.
SKIPPED = 77


def status(logs, name):
    """(exit status, seconds) of a step, or None when it did not end."""
    try:
        with open(os.path.join(logs, name + ".status")) as f:
            rc, seconds = f.read().split()
        return int(rc), int(seconds)
    except (OSError, ValueError):
        return None


def test_results(path):
    """(passed, failed, skipped, names of the failed) from ctest's JUnit file."""
    passed, failed, skipped, failures = 0, 0, 0, []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        outcome = case.get("status")
        if outcome == "run":
            passed += 1
        elif outcome == "fail":
            failed += 1
            failures.append(case.get("name", "?"))
        else:  # "notrun" or "disabled": skipped
            skipped += 1
    return passed, failed, skipped, failures


def text(s):
    return escaped(s.encode("utf-8", "surrogateescape"))


class Summary:
    def __init__(self, logs):
        self.logs = logs
        self.passed = self.failed = self.skipped = 0
        self.lines = []
        self.figures = []
        self.figure_count = 0

    def say(self, line):
        self.lines.append(line)

    def took(self, name):
        ended = status(self.logs, name)
        return f" ({ended[1]} s)" if ended else ""

    def check(self, name, label):
        ended = status(self.logs, name)
        if ended and ended[0] == 0:
            self.passed += 1
            self.say(f"{label}: ok{self.took(name)}")
        elif ended and ended[0] == SKIPPED:
            self.skipped += 1
            self.say(f"{label}: skipped (log: {self.logs}/{name}.log)")
        else:
            self.failed += 1
            why = "FAILED" if ended else "did not end"
            self.say(f"{label}: {why} (log: {self.logs}/{name}.log)")

    def preset(self, name, label):
        built = status(self.logs, name + "-build")
        if not built or built[0] != 0:
            self.failed += 1
            self.say(f"{label}: build FAILED (log: {self.logs}/{name}-build.log)")
            return
        try:
            passed, failed, skipped, failures = test_results(os.path.join(self.logs, name + ".xml"))
        except (OSError, ElementTree.ParseError):
            self.failed += 1
            self.say(f"{label}: tests did not run to the end (log: {self.logs}/{name}-tests.log)")
            return
        tested = status(self.logs, name + "-tests")
        if tested and tested[0] != 0 and failed == 0:
            failed, failures = 1, ["(ctest itself: see the log)"]
        self.passed += passed
        self.failed += failed
        self.skipped += skipped
        seconds = f", built in {built[1]} s, tested in {tested[1]} s" if tested else ""
        self.say(f"{label}: {passed} passed, {failed} failed, {skipped} skipped, "
                 f"of {passed + failed + skipped} tests{seconds}")
        for failure in failures:
            self.say(f"  FAILED: {text(failure)}")
        if failed:
            self.say(f"  (log: {self.logs}/{name}-tests.log)")
        try:
            figures = sum_figures([os.path.join(self.logs, name + ".xml")])
        except ValueError as e:
            self.failed += 1
            self.say(f"  figures FAILED: {e}")
            return
        self.figures.append(f"== {text(label)}")
        self.figures.extend(f"{key}={value}" for key, value in figures)
        self.figure_count += len(figures)


def main(argv):
    logs = argv[1]
    summary = Summary(logs)
    with open(os.path.join(logs, "steps")) as f:
        for line in f:
            name, kind, label = line.rstrip("\n").split("|", 2)
            if kind == "preset":
                summary.preset(name, label)
            else:
                summary.check(name, label)
    figures = os.path.join(logs, "figures.txt")
    with open(figures, "w") as f:
        f.writelines(line + "\n" for line in summary.figures)
    print("==== summary")
    for line in summary.lines:
        print(line)
    print(f"The tests' figures ({summary.figure_count}, each preset's): {figures}")
    if summary.skipped:
        print(f"({summary.skipped} skipped, counted in neither)")
    print(f"{summary.passed} passed, {summary.failed} failed")
    return 0 if summary.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
