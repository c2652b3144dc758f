#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The results' schema, docs/orvek-install.schema.json, read by
python3-jsonschema: it is a valid draft 2020-12 schema, the real binary's
results on a board of its own fit it, and objects that depart from it are
refused (as tests/support/result_schema.cpp refuses them)."""
import copy
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

source, binary = sys.argv[1], sys.argv[2]
with open(os.path.join(source, "docs", "orvek-install.schema.json"), encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

faults = 0
results = 0


def fault(text):
    global faults
    faults += 1
    print("FAIL: " + text)


with tempfile.TemporaryDirectory() as root:
    lord = os.path.join(root, "lord") + "/"
    igm = os.path.join(root, "igm") + "/"
    os.mkdir(lord)
    os.mkdir(igm)
    with open(lord + "3RDPARTY.DAT", "wb") as f:
        f.write(b"DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n\x1a")
    with open(lord + "LOGNOW.TXT", "wb") as f:
        f.write(b"  `2The bard sang.\r\n")
    with open(igm + "ORVEKCFG.EXE", "wb") as f:
        f.write(b"MZ")
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("TERM", None)
    runs = [
        ["install"],  # no settings yet: a failed check
        ["configure", "--lord-dir", igm],  # a directory refused
        ["configure", "--diff", "--lord-dir", lord, "--module-dir", igm, "--sysop", "Jo"],
        ["configure", "--lord-dir", lord, "--module-dir", igm, "--sysop", "Jo", "--bbs", "B"],
        ["status"],
        ["install", "--check", "--diff"],
        ["install"],
        ["install", "--diff", "--again"],
        ["status"],
        ["uninstall", "--check", "--diff", "--backup"],
        ["uninstall", "--backup"],
        ["--version"],
        ["bogus"],
        ["status", "--again"],
    ]
    kept = {}
    for args in runs:
        run = subprocess.run([binary] + args + ["--json"], cwd=igm, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, check=False)
        out = run.stdout.decode("utf-8")
        try:
            result = json.loads(out)
        except ValueError:
            fault("%s printed no JSON object: %r" % (args, out))
            continue
        results += 1
        for error in validator.iter_errors(result):
            fault("%s: %s at %s" % (args, error.message, list(error.path)))
        kept[args[0]] = result

    # Departures from an uninstall's result are refused.
    departures = {
        "a key missing": lambda j: j.pop("removed"),
        "a key of no command": lambda j: j.update(extra=1),
        "a count as text": lambda j: j.update(removed="1"),
        "another schema": lambda j: j.update(schema=2),
    }
    for name, change in departures.items():
        j = copy.deepcopy(kept["uninstall"])
        change(j)
        if validator.is_valid(j):
            fault("%s is taken as valid" % name)

print("result_schema: %d results checked, %d faults" % (results, faults))
sys.exit(1 if faults else 0)
