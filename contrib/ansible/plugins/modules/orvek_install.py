#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""Ansible module: registers the Quorix Orvek IGM with LORD by running
orvek-install with --json in the module's directory."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orvek_install
short_description: Register the Quorix Orvek IGM with LORD
version_added: 1.0.0
description:
  - Runs C(orvek-install install) or C(orvek-install uninstall) with C(--json)
    in I(module_dir), where the settings file C(ORVEK.DAT) lives.
  - With I(state=present) the settings are saved and the IGM's entry put in
    LORD's C(3RDPARTY.DAT), with the announcement in C(LOGNOW.TXT); a run
    that finds them in place changes nothing.
  - With I(state=absent) every entry of this IGM is taken out of
    C(3RDPARTY.DAT).
  - An option left out takes the value stored in C(ORVEK.DAT), as the
    commands do, so a board already configured needs only I(module_dir).
  - A change is all or nothing across C(ORVEK.DAT) and LORD's files.
  - The program runs under the C(C.UTF-8) locale whatever the host's, so
    names beyond ASCII are read as the UTF-8 text Ansible passes.
author:
  - orvek-install maintainers (@orvek-install)
requirements:
  - orvek-install on the managed host
options:
  lord_dir:
    description:
      - LORD's directory, with its trailing slash; with I(drives) or
        I(dosbox_conf) a DOS path such as C(C:\LORD\) is written as typed
        and found through the map.
      - Left out, the stored one is used.
    type: str
  module_dir:
    description:
      - The IGM's directory, with its trailing slash; the command runs
        there, where C(ORVEK.DAT) is. With I(drives) or I(dosbox_conf) it
        may be a DOS path, run in the host directory it maps to.
      - Required when I(state=present); with I(state=absent), either it or
        I(lord_dir) is needed.
    type: str
  sysop:
    description: The sysop's name (stored upper-cased). Left out, the stored one is kept.
    type: str
  bbs:
    description: The BBS name (stored upper-cased). Left out, the stored one is kept.
    type: str
  state:
    description: Whether the IGM's entry is in LORD's C(3RDPARTY.DAT).
    type: str
    choices: [present, absent]
    default: present
  backup:
    description: Keep the old bytes of C(3RDPARTY.DAT) in a new file beside it before it is rewritten.
    type: bool
    default: false
  drives:
    description:
      - DOS drives mapped to host directories, as LORD's emulator mounts
        them, a letter (C(C) or C(C:)) to a directory; passed as
        C(--drive C:=DIR) each.
      - A drive given here overrides the same letter's mount in I(dosbox_conf).
    type: dict
    default: {}
  dosbox_conf:
    description: A DOSBox configuration whose C([autoexec]) C(mount) lines give the drive map (C(--dosbox-conf)).
    type: path
  binary:
    description: The orvek-install program, a path or a name found on C(PATH).
    type: str
    default: orvek-install
attributes:
  check_mode:
    description: Runs the command with C(--check); nothing is written, a change an earlier run left half made included.
    support: full
  diff_mode:
    description: Runs the command with C(--diff); each part of a file that would change is shown before and after.
    support: full
  platform:
    description: The host of a board, where orvek-install runs.
    support: full
    platforms: posix
notes:
  - The command's statuses and JSON keys are described in C(man orvek-install).
  - A failed run fails the task with the command's message, or with the
    signal that ended it, and C(changed) as the files say; for a run that
    printed nothing (killed by SIGKILL), from C(orvek-install status --check)
    before and after it, or true where that cannot see LORD's files (no
    settings yet, another I(lord_dir) given).
seealso:
  - module: quorix.orvek.orvek_install_info
"""

EXAMPLES = r"""
- name: Quorix Orvek registered with LORD
  quorix.orvek.orvek_install:
    lord_dir: /bbs/lord/
    module_dir: /bbs/doors/orvek/
    sysop: Jo Sysop
    bbs: The Board

- name: A board already configured, converged on its stored settings
  quorix.orvek.orvek_install:
    module_dir: /bbs/doors/orvek/

- name: LORD under DOSBox (mount c /srv/bbs), its files naming DOS paths
  quorix.orvek.orvek_install:
    lord_dir: C:\LORD\
    module_dir: C:\DOORS\ORVEK\
    drives:
      C: /srv/bbs
    sysop: Jo Sysop
    bbs: The Board

- name: Quorix Orvek taken out of LORD, the old 3RDPARTY.DAT kept beside it
  quorix.orvek.orvek_install:
    lord_dir: /bbs/lord/
    state: absent
    backup: true
"""

RETURN = r"""
result:
  description:
    - The JSON object the command printed; C(man orvek-install) lists every key.
  returned: when the command printed one
  type: dict
  contains:
    command:
      description: The command run, C(install) or C(uninstall).
      type: str
      sample: install
    changed:
      description: Whether a byte of a file changed (under C(--check), would).
      type: bool
    check:
      description: Whether the run was a dry run.
      type: bool
    failed:
      description: Whether the command failed.
      type: bool
    recovered:
      description: Whether the run finished a change an earlier run left half made (or, in check mode, would).
      type: bool
    settings_changed:
      description: Whether C(ORVEK.DAT) changed (install).
      type: bool
      returned: state=present
    entry:
      description: What became of the entry, C(added), C(replaced), C(present) or C(added_again) (install).
      type: str
      returned: state=present
      sample: added
    announced:
      description: Whether the announcement was appended to C(LOGNOW.TXT) (install).
      type: bool
      returned: state=present
    removed:
      description: How many entries of this IGM were taken out of C(3RDPARTY.DAT).
      type: int
      sample: 0
    backup:
      description: The file the old bytes of C(3RDPARTY.DAT) were kept in, or null.
      type: str
    drives:
      description: The drive map in effect, a letter with its colon to a host directory.
      type: dict
      sample: {"C:": /srv/bbs}
    warnings:
      description: What the command warned of (also shown as the task's warnings).
      type: list
      elements: str
    message:
      description: Why the command failed.
      type: str
      returned: on a failure
    dos_error:
      description: The DOS runtime error number of a failed file operation.
      type: int
      returned: on a failed file operation
    signal:
      description: The signal that ended the command.
      type: int
      returned: when a signal ended it
  sample:
    command: install
    changed: true
    check: false
    failed: false
    recovered: false
    settings_changed: true
    entry: added
    announced: true
    removed: 0
    backup: null
rc:
  description: The command's exit status (negative, minus the signal, when a signal ended it).
  returned: when the command ran
  type: int
  sample: 0
backup_file:
  description: The file the old bytes of C(3RDPARTY.DAT) were kept in, with I(backup=true).
  returned: when a backup was made
  type: str
  sample: /bbs/lord/3RDPARTY.DAT.~1~
diff:
  description:
    - In diff mode, each file that would change (or changed), before and
      after, with CR LF line ends shown as line ends.
  returned: in diff mode
  type: list
  elements: dict
  contains:
    before_header:
      description: The file's name.
      type: str
    after_header:
      description: The file's name.
      type: str
    before:
      description: The part of the file that changes, as it was.
      type: str
    after:
      description: The same part as it becomes.
      type: str
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quorix.orvek.plugins.module_utils.orvek import (
    COMMON_ARGUMENTS, board_directory, drive_arguments, failure_message, find_binary, parse, run,
    signal_of, state, status_arguments)


def command_line(params, binary, drive_args, check_mode, diff_mode):
    """The program's command line for the module's options: the options
    left out are not passed, so the program uses the stored ones."""
    if params["state"] == "present":
        args = [binary, "install", "--json"]
        names = ("lord_dir", "module_dir", "sysop", "bbs")
    else:
        args = [binary, "uninstall", "--json"]
        names = ("lord_dir",)
    for name in names:
        if params[name] is not None:
            args += ["--" + name.replace("_", "-"), params[name]]
    args += drive_args
    if params["backup"]:
        args.append("--backup")
    if check_mode:
        args.append("--check")
    if diff_mode:
        args.append("--diff")
    return args


def shown(text):
    # The command shows a CR as the two characters \r; CR LF line ends are
    # plain line ends here.
    return text.replace("\\r\n", "\n")


def ansible_diff(result):
    return [{"before_header": d["file"], "after_header": d["file"],
             "before": shown(d["before"]), "after": shown(d["after"])}
            for d in result.get("diff") or []]


def working_directory(module, binary, drive_args):
    """Where the command runs: the module's directory on the host, or,
    for an uninstall given only lord_dir, an empty directory of the
    module's own, so that no settings file there is read."""
    if module.params["module_dir"] is None:
        return module.tmpdir
    return board_directory(module, binary, drive_args, module.params["module_dir"])


def look(module, binary, drive_args, cwd):
    """What status --check says the files hold, or None where it cannot
    tell (no settings to find LORD by, or a program that cannot look
    without finishing a pending change)."""
    rc, out, err = run(module, status_arguments(binary, drive_args), cwd)
    report = parse(out)
    if report is None or report.get("command") != "status" or rc not in (0, 1):
        return None, None
    return state(report), bool(report.get("recovered"))


def sees_the_change(before, params):
    """Whether status --check, run where the command runs, looks at the
    files the command changes: it finds LORD by the stored settings, so
    not where there are none, nor when the run names another LORD
    directory."""
    if before is None or not isinstance(before.get("settings"), dict):
        return False
    return params["lord_dir"] is None or params["lord_dir"] == before["settings"].get("lord_dir")


def changed_after_failure(result, before, after, pending):
    """Whether the files changed in a failed run: the JSON's word where
    the program printed one; otherwise what status --check saw before and
    after (a change left half made counts as a change); unknown (True)
    where it could not look at them."""
    if result is not None and isinstance(result.get("changed"), bool):
        return result["changed"]
    if before is None or after is None:
        return True
    return bool(pending) or before != after


def main():
    argument_spec = dict(
        lord_dir=dict(type="str"),
        module_dir=dict(type="str"),
        sysop=dict(type="str"),
        bbs=dict(type="str"),
        state=dict(type="str", choices=["present", "absent"], default="present"),
        backup=dict(type="bool", default=False),
    )
    argument_spec.update(COMMON_ARGUMENTS)
    module = AnsibleModule(
        argument_spec=argument_spec,
        required_if=[("state", "present", ("module_dir",))],
        required_one_of=[("module_dir", "lord_dir")],
        supports_check_mode=True,
    )
    drive_args, problem = drive_arguments(module.params["drives"], module.params["dosbox_conf"])
    if problem:
        module.fail_json(msg=problem, changed=False)
    binary = find_binary(module)
    cwd = working_directory(module, binary, drive_args)

    before = None
    if module.params["module_dir"] is not None:
        before, _ = look(module, binary, drive_args, cwd)
        if not sees_the_change(before, module.params):
            before = None
    args = command_line(module.params, binary, drive_args, module.check_mode, module._diff)
    rc, out, err = run(module, args, cwd)
    result = parse(out)
    for warning in (result or {}).get("warnings") or []:
        module.warn(warning)
    if rc != 0 or result is None or result.get("failed"):
        after, pending = (None, None)
        if result is None or signal_of(rc, result) is not None:
            after, pending = look(module, binary, drive_args, cwd)
        msg = failure_message(rc, result, err, binary)
        if pending:
            msg += "; the next run finishes the change it left half made"
        response = dict(msg=msg, rc=rc,
                        changed=changed_after_failure(result, before, after, pending),
                        stderr=err, cmd=args)
        if result is not None:
            response["result"] = result
        else:
            response["stdout"] = out
        module.fail_json(**response)
    response = dict(changed=bool(result.get("changed")), result=result, rc=rc)
    if result.get("backup"):
        response["backup_file"] = result["backup"]
    if module._diff:
        response["diff"] = ansible_diff(result)
    module.exit_json(**response)


if __name__ == "__main__":
    main()
