#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""Ansible module: reads a board's Quorix Orvek settings and LORD's
entries through orvek-install status --check, changing nothing."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orvek_install_info
short_description: Read a board's Quorix Orvek settings and LORD entries
version_added: 1.1.0
description:
  - Runs C(orvek-install status --check --json) in I(module_dir) and
    returns what it reports, as I(status) and as the fact
    C(orvek_install).
  - Reads only. A change an earlier run left half made is reported
    (C(recovered)), not finished, so a fleet can be read before any board
    is changed.
  - A board where the IGM is not installed, or that has no settings yet,
    is reported, not failed; the task fails only when the program could
    not look (a file it could not read, a lock held, a signal).
  - The program runs under the C(C.UTF-8) locale whatever the host's.
author:
  - orvek-install maintainers (@orvek-install)
requirements:
  - orvek-install on the managed host
options:
  module_dir:
    description:
      - The IGM's directory, where C(ORVEK.DAT) is; the command runs
        there. With I(drives) or I(dosbox_conf) it may be a DOS path, read
        in the host directory it maps to.
    type: str
    required: true
  drives:
    description: DOS drives mapped to host directories, a letter (C(C) or C(C:)) to a directory, as for M(quorix.orvek.orvek_install).
    type: dict
    default: {}
  dosbox_conf:
    description: A DOSBox configuration whose C([autoexec]) C(mount) lines give the drive map.
    type: path
  binary:
    description: The orvek-install program, a path or a name found on C(PATH).
    type: str
    default: orvek-install
attributes:
  check_mode:
    description: The module reads only; it runs the same in check mode.
    support: full
  diff_mode:
    description: Nothing changes, so there is nothing to show.
    support: none
  platform:
    description: The host of a board, where orvek-install runs.
    support: full
    platforms: posix
notes:
  - The keys are those of C(orvek-install status --json); C(man orvek-install) lists them.
seealso:
  - module: quorix.orvek.orvek_install
"""

EXAMPLES = r"""
- name: Every board read before any is changed
  quorix.orvek.orvek_install_info:
    module_dir: /bbs/doors/orvek/
  register: board

- name: The boards whose entry is missing or stale
  ansible.builtin.debug:
    msg: "{{ inventory_hostname }}: {{ board.status.stale_entries }} stale entries"
  when: not board.status.installed

- name: The same, read from the fact
  ansible.builtin.assert:
    that: ansible_facts.orvek_install.settings.sysop == 'JO SYSOP'
"""

RETURN = r"""
status:
  description: The JSON object C(orvek-install status --check --json) printed.
  returned: always
  type: dict
  contains:
    settings:
      description: The stored settings, or null when there is no C(ORVEK.DAT).
      type: dict
      contains:
        sysop:
          description: The sysop's name, upper-cased.
          type: str
        bbs:
          description: The BBS name, upper-cased.
          type: str
        lord_dir:
          description: LORD's directory as typed.
          type: str
        module_dir:
          description: The IGM's directory as typed.
          type: str
    lord_dir_ok:
      description: Whether LORD's directory passes its check (C(3RDPARTY.DAT) there).
      type: bool
    module_dir_ok:
      description: Whether the IGM's directory passes its check (C(ORVEKCFG.EXE) there).
      type: bool
    lord_files_ok:
      description: Whether both of LORD's files are there.
      type: bool
    entries:
      description: The entries naming the current directories.
      type: int
    stale_entries:
      description: This IGM's entries naming other directories.
      type: int
    hidden_entries:
      description: Entries after a Ctrl-Z, which LORD never reads.
      type: int
    installed:
      description: Whether an entry naming the current directories stands where LORD reads it.
      type: bool
    recovered:
      description: Whether a change an earlier run left half made is pending (the next change finishes it).
      type: bool
    drives:
      description: The drive map in effect.
      type: dict
  sample:
    command: status
    changed: false
    check: true
    failed: false
    recovered: false
    settings:
      sysop: JO SYSOP
      bbs: THE BOARD
      lord_dir: /bbs/lord/
      module_dir: /bbs/doors/orvek/
    lord_dir_ok: true
    module_dir_ok: true
    lord_files_ok: true
    entries: 1
    stale_entries: 0
    hidden_entries: 0
    installed: true
ansible_facts:
  description: The same object as the fact C(orvek_install).
  returned: always
  type: dict
  contains:
    orvek_install:
      description: What I(status) holds.
      type: dict
rc:
  description: The command's exit status, 0 when installed, 1 when not.
  returned: always
  type: int
  sample: 0
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quorix.orvek.plugins.module_utils.orvek import (
    COMMON_ARGUMENTS, board_directory, drive_arguments, failure_message, find_binary, parse, run,
    status_arguments)


def main():
    argument_spec = dict(module_dir=dict(type="str", required=True))
    argument_spec.update(COMMON_ARGUMENTS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    drive_args, problem = drive_arguments(module.params["drives"], module.params["dosbox_conf"])
    if problem:
        module.fail_json(msg=problem, changed=False)
    binary = find_binary(module)
    args = status_arguments(binary, drive_args)

    cwd = board_directory(module, binary, drive_args, module.params["module_dir"])
    rc, out, err = run(module, args, cwd)
    report = parse(out)
    # Status 1 says "not installed": a report, not a failure.
    if rc not in (0, 1) or report is None or report.get("failed"):
        response = dict(msg=failure_message(rc, report, err, binary), changed=False, rc=rc,
                        stderr=err, cmd=args)
        if report is not None:
            response["status"] = report
        module.fail_json(**response)
    for warning in report.get("warnings") or []:
        module.warn(warning)
    # "failed" said outright: Ansible takes an "rc" other than 0 without it
    # for a failure.
    module.exit_json(changed=False, failed=False, rc=rc, status=report,
                     ansible_facts=dict(orvek_install=report))


if __name__ == "__main__":
    main()
