#!/usr/bin/python3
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
  - A change is all or nothing across C(ORVEK.DAT) and LORD's files.
author:
  - orvek-install maintainers (@orvek-install)
requirements:
  - orvek-install on the managed host
options:
  lord_dir:
    description: LORD's directory, with its trailing slash.
    type: str
    required: true
  module_dir:
    description:
      - The IGM's directory, with its trailing slash; the command runs there
        unless I(chdir) says otherwise.
      - With I(drives) or I(dosbox_conf), as DOS sees it (C(C:\DOORS\ORVEK\)), and
        then I(chdir) gives the host directory.
    type: str
    required: true
  chdir:
    description:
      - The host directory the command runs in, where C(ORVEK.DAT) lives.
      - Defaults to I(module_dir), which must then be a host directory.
    type: path
  drives:
    description:
      - DOS drives mapped to host directories, as the DOS emulator LORD runs
        in maps them, a letter to a directory; each is given as
        C(--drive X:=DIR).
      - I(lord_dir) and I(module_dir) are then DOS paths, written into LORD's
        files as they are given.
    type: dict
  dosbox_conf:
    description:
      - A DOSBox configuration whose C([autoexec]) mount lines map the drives
        (C(--dosbox-conf)); a drive of I(drives) wins over its mount.
    type: path
  sysop:
    description: The sysop's name (stored upper-cased). Required when I(state=present).
    type: str
  bbs:
    description: The BBS name (stored upper-cased). Required when I(state=present).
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
  binary:
    description: The orvek-install program, a path or a name found on C(PATH).
    type: str
    default: orvek-install
attributes:
  check_mode:
    description: Runs the command with C(--check); nothing is written.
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
"""

EXAMPLES = r"""
- name: Quorix Orvek registered with LORD
  quorix.orvek.orvek_install:
    lord_dir: /bbs/lord/
    module_dir: /bbs/doors/orvek/
    sysop: Jo Sysop
    bbs: The Board

- name: Quorix Orvek registered with a LORD that runs in DOSBox
  quorix.orvek.orvek_install:
    lord_dir: C:\LORD\
    module_dir: C:\DOORS\ORVEK\
    chdir: /srv/bbs/doors/orvek
    drives:
      "C:": /srv/bbs
    sysop: Jo Sysop
    bbs: The Board

- name: Quorix Orvek taken out of LORD, the old 3RDPARTY.DAT kept beside it
  quorix.orvek.orvek_install:
    lord_dir: /bbs/lord/
    module_dir: /bbs/doors/orvek/
    state: absent
    backup: true
"""

RETURN = r"""
result:
  description:
    - The JSON object the command printed; C(man orvek-install) lists its keys.
  returned: when the command printed one
  type: dict
  sample:
    command: install
    changed: true
    check: false
    failed: false
    recovered: false
    drives: {}
    warnings: []
    settings_changed: true
    entry: added
    announced: true
    removed: 0
    backup: null
rc:
  description: The command's exit status.
  returned: when the command ran
  type: int
  sample: 0
backup_file:
  description: The file the old bytes of C(3RDPARTY.DAT) were kept in, with I(backup=true).
  returned: when a backup was made
  type: str
  sample: /bbs/lord/3RDPARTY.DAT.~1~
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule


def command_line(module, binary):
    p = module.params
    if p["state"] == "present":
        args = [binary, "install", "--json",
                "--lord-dir", p["lord_dir"], "--module-dir", p["module_dir"],
                "--sysop", p["sysop"], "--bbs", p["bbs"]]
    else:
        args = [binary, "uninstall", "--json", "--lord-dir", p["lord_dir"]]
    for letter, directory in sorted((p["drives"] or {}).items()):
        args.append("--drive=%s:=%s" % (str(letter).rstrip(":"), directory))
    if p["dosbox_conf"]:
        args.append("--dosbox-conf=%s" % p["dosbox_conf"])
    if p["backup"]:
        args.append("--backup")
    if module.check_mode:
        args.append("--check")
    if module._diff:
        args.append("--diff")
    return args


def shown(text):
    # The command shows a CR as the two characters \r; CR LF line ends are
    # plain line ends here.
    return text.replace("\\r\n", "\n")


def ansible_diff(result):
    return [{"before_header": d["file"], "after_header": d["file"],
             "before": shown(d["before"]), "after": shown(d["after"])}
            for d in result.get("diff", [])]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            lord_dir=dict(type="str", required=True),
            module_dir=dict(type="str", required=True),
            chdir=dict(type="path"),
            drives=dict(type="dict"),
            dosbox_conf=dict(type="path"),
            sysop=dict(type="str"),
            bbs=dict(type="str"),
            state=dict(type="str", choices=["present", "absent"], default="present"),
            backup=dict(type="bool", default=False),
            binary=dict(type="str", default="orvek-install"),
        ),
        required_if=[("state", "present", ("sysop", "bbs"))],
        supports_check_mode=True,
    )
    binary = module.params["binary"]
    if os.sep not in binary:
        found = module.get_bin_path(binary)
        if found is None:
            module.fail_json(msg="%s not found on PATH" % binary, changed=False)
        binary = found
    where = module.params["chdir"] or module.params["module_dir"]
    if not os.path.isdir(where):
        module.fail_json(msg="%s %s is not a directory"
                         % ("chdir" if module.params["chdir"] else "module_dir", where),
                         changed=False)

    args = command_line(module, binary)
    rc, out, err = module.run_command(args, cwd=where)
    try:
        result = json.loads(out)
    except ValueError:
        # Nothing is known of what the run did: a run that printed nothing
        # ended before it could change anything, or died by a signal.
        module.fail_json(msg=err.strip() or "orvek-install printed no JSON", rc=rc,
                         changed=False, stdout=out, stderr=err, cmd=args)
    changed = bool(result.get("changed"))
    if rc != 0 or result.get("failed"):
        module.fail_json(msg=result.get("message") or err.strip(), rc=rc, changed=changed,
                         result=result, stderr=err, cmd=args)
    response = dict(changed=changed, result=result, rc=rc)
    if result.get("backup"):
        response["backup_file"] = result["backup"]
    if module._diff:
        response["diff"] = ansible_diff(result)
    module.exit_json(**response)


if __name__ == "__main__":
    main()
