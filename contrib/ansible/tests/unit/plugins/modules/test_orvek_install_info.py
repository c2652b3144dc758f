# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""orvek_install_info with the program stubbed: it only ever looks with
status --check, reports a board not installed rather than failing, and
fails with the program's word when it could not look."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import pytest

from ansible_collections.quorix.orvek.plugins.modules import orvek_install_info

STATUS = dict(command="status", changed=False, check=True, failed=False, recovered=True,
              settings=None, lord_dir_ok=False, module_dir_ok=False, lord_files_ok=False,
              entries=0, stale_entries=0, hidden_entries=0, installed=False,
              drives={"C:": "/srv/bbs"}, warnings=[])


@pytest.mark.parametrize("rc", [0, 1], ids=["installed", "not-installed"])
def test_reports_status_as_facts(run_module, tmp_path, rc):
    report = dict(STATUS, installed=rc == 0)
    result, program = run_module(
        orvek_install_info.main,
        dict(module_dir=str(tmp_path), drives={"C": "/srv/bbs"}, _ansible_check_mode=True),
        {"status": [(rc, report, "")]})
    # Said outright: Ansible takes an rc other than 0 without "failed" for
    # a failure, and status answers 1 for a board not installed.
    assert result["failed"] is False and result["changed"] is False
    assert result["status"] == report
    assert result["ansible_facts"]["orvek_install"] == report
    assert program.calls[0]["args"] == ["/opt/orvek/orvek-install", "status", "--check", "--json",
                                        "--drive", "C:=/srv/bbs"]
    assert program.calls[0]["env"]["LC_ALL"] == "C.UTF-8"


@pytest.mark.parametrize("reply, msg", [
    ((3, dict(STATUS, failed=True, dos_error=5, message="cannot read ORVEK.DAT: access denied"),
      ""), "cannot read ORVEK.DAT: access denied"),
    ((2, "", "orvek-install: option '--check' does not apply to 'status'\n"),
     "orvek-install: option '--check' does not apply to 'status'"),
    ((-9, "", ""), "ended by signal 9 (SIGKILL)"),
], ids=["unreadable", "usage", "killed"])
def test_fails_when_it_could_not_look(run_module, tmp_path, reply, msg):
    result, _ = run_module(orvek_install_info.main, dict(module_dir=str(tmp_path)),
                           {"status": [reply]})
    assert result["failed"] is True and result["changed"] is False
    assert result["msg"] == msg
