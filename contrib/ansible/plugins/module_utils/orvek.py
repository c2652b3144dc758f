# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""What the collection's modules share: finding orvek-install, the drive
options, running it under a locale of the module's choosing, reading its
JSON, and saying why a run failed."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re
import signal

# The program reads its arguments in the locale's character set: Ansible
# hands the module UTF-8 text, so the program runs in a UTF-8 locale
# whatever the host's own is (LANG=C would refuse every name beyond ASCII).
LOCALE = "C.UTF-8"
ENVIRONMENT = {"LC_ALL": LOCALE, "LANG": LOCALE, "LC_CTYPE": LOCALE}

# The options every module of the collection takes for the program itself.
COMMON_ARGUMENTS = dict(
    drives=dict(type="dict", default={}),
    dosbox_conf=dict(type="path"),
    binary=dict(type="str", default="orvek-install"),
)

DRIVE_LETTER = re.compile(r"^([A-Za-z]):?$")
DOS_PATH = re.compile(r"^([A-Za-z]):")


def find_binary(module):
    """The program to run: a path as given, a bare name from PATH."""
    binary = module.params["binary"]
    if os.sep in binary:
        return binary
    found = module.get_bin_path(binary)
    if found is None:
        module.fail_json(msg="%s not found on PATH" % binary, changed=False)
    return found


def drive_arguments(drives, dosbox_conf):
    """The program's --drive and --dosbox-conf options for the module's
    drives (a letter, with or without its colon, in either case, to a
    directory) and dosbox_conf. Returns (arguments, problem): problem is
    a message when a letter is not one, or one letter is given twice."""
    args = []
    seen = {}
    for letter in sorted(drives or {}, key=lambda name: str(name).upper()):
        match = DRIVE_LETTER.match(str(letter))
        if not match:
            return None, "drives: %r is not a drive letter (give it as C or C:)" % (letter,)
        name = match.group(1).upper() + ":"
        if name in seen:
            return None, "drives: %s is given twice (as %r and %r)" % (name, seen[name], letter)
        seen[name] = letter
        directory = drives[letter]
        if not isinstance(directory, str) or not directory:
            return None, "drives: %s needs a directory" % name
        args += ["--drive", "%s=%s" % (name, directory)]
    if dosbox_conf:
        args += ["--dosbox-conf", dosbox_conf]
    return args, None


def host_directory(directory, drives):
    """The host directory a directory option names: a host path as it is;
    a DOS path (C:\\DOORS\\ORVEK\\) beneath its drive's directory in the
    map (the program's own "drives" as it reported them), each name found
    in either letter case as DOS finds it. None when the drive is not
    mapped or a name is not there."""
    match = DOS_PATH.match(directory)
    if not match or not drives:
        return directory
    root = None
    for letter, mapped in drives.items():
        if letter.rstrip(":").upper() == match.group(1).upper():
            root = mapped
    if root is None:
        return None
    here = [root]
    for name in re.split(r"[\\/]+", directory[2:]):
        if name in ("", "."):
            continue
        if name == "..":
            # DOS keeps .. at a drive's root.
            if len(here) > 1:
                here.pop()
            continue
        current = os.path.join(*here)
        try:
            names = os.listdir(current)
        except OSError:
            return None
        found = [n for n in names if n.upper() == name.upper()]
        if not found:
            return None
        here.append(name if name in found else sorted(found)[0])
    return os.path.join(*here)


def run(module, args, cwd):
    """Runs the program in cwd under the module's own UTF-8 locale."""
    return module.run_command(args, cwd=cwd, environ_update=ENVIRONMENT)


def parse(out):
    """The one JSON object the program printed, or None."""
    try:
        result = json.loads(out)
    except ValueError:
        return None
    return result if isinstance(result, dict) else None


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "signal %d" % number


def signal_of(rc, result):
    """The signal that ended the run, from the JSON or the exit status
    (Python gives -N for a child ended by signal N), or None."""
    if result and isinstance(result.get("signal"), int):
        return result["signal"]
    if rc < 0:
        return -rc
    if rc > 128 and result is None:
        return rc - 128
    return None


def failure_message(rc, result, err, binary):
    """What a failed run says: the program's message, else what it wrote
    on standard error, else how it ended; never empty."""
    stderr = (err or "").strip()
    number = signal_of(rc, result)
    if number is not None:
        message = "ended by signal %d (%s)" % (number, signal_name(number))
        if result and result.get("finished"):
            message += ", the change under way finished first"
        elif result and result.get("taken_back"):
            message += ", the change under way taken back"
        detail = (result or {}).get("message") or stderr
        return "%s: %s" % (message, detail) if detail else message
    if result and result.get("message"):
        return result["message"]
    if stderr:
        return stderr
    if result is None:
        return "%s printed no JSON (exit status %d)" % (binary, rc)
    return "%s failed (exit status %d)" % (binary, rc)


def status_arguments(binary, drive_args):
    """The program's read-only look at a board: status --check reports
    the settings and LORD's entries and finishes nothing left pending."""
    return [binary, "status", "--check", "--json"] + drive_args


# The keys of the status JSON that tell what the files hold.
STATE_KEYS = ("settings", "entries", "stale_entries", "hidden_entries", "installed")


def state(result):
    """What a status JSON says the files hold, or None."""
    if result is None or "settings" not in result:
        return None
    return dict((key, result.get(key)) for key in STATE_KEYS)


def board_directory(module, binary, drive_args, module_dir):
    """The host directory the command runs in for module_dir: a host path
    as it is, a DOS path found through the drive map the program reports
    for the module's drive options. Fails the task where there is none."""
    if drive_args and DOS_PATH.match(module_dir):
        # The map as the program reads it, from a status run in an empty
        # directory of the module's own: no settings there, so it names no
        # LORD directory and touches nothing.
        args = [binary, "status", "--json"] + drive_args
        rc, out, err = run(module, args, module.tmpdir)
        report = parse(out)
        if rc not in (0, 1) or report is None or not isinstance(report.get("drives"), dict):
            module.fail_json(msg=failure_message(rc, report, err, binary), changed=False, rc=rc,
                             cmd=args)
        found = host_directory(module_dir, report["drives"]) if report["drives"] else None
        if found is None:
            module.fail_json(msg="module_dir %s is not found through the drive map %s"
                             % (module_dir, json.dumps(report["drives"])), changed=False)
        module_dir = found
    if not os.path.isdir(module_dir):
        module.fail_json(msg="module_dir %s is not a directory" % module_dir, changed=False)
    return module_dir
