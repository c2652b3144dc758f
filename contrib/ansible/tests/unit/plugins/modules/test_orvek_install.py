# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""orvek_install with the program stubbed: the command line it builds from
its options, and the task result it makes of what the program answers."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import pytest

from ansible_collections.quorix.orvek.plugins.modules import orvek_install

BIN = "/opt/orvek/orvek-install"

INSTALLED = dict(command="status", changed=False, check=True, failed=False, recovered=False,
                 settings=dict(sysop="JO", bbs="B", lord_dir="/bbs/lord/",
                               module_dir="/bbs/doors/orvek/"),
                 lord_dir_ok=True, module_dir_ok=True, lord_files_ok=True, entries=1,
                 stale_entries=0, hidden_entries=0, installed=True, drives={}, warnings=[])
NOT_INSTALLED = dict(INSTALLED, entries=0, installed=False)
PENDING = dict(NOT_INSTALLED, recovered=True)
ADDED = dict(command="install", changed=True, check=False, failed=False, recovered=False,
             settings_changed=True, entry="added", announced=True, removed=0, backup=None)


@pytest.fixture
def board(tmp_path):
    directory = tmp_path / "orvek"
    directory.mkdir()
    return str(directory) + "/"


@pytest.mark.parametrize("options, expected", [
    # Only what is given is passed: the program takes the stored rest.
    (dict(), ["install", "--json", "--module-dir", "{board}"]),
    (dict(lord_dir="/bbs/lord/", sysop="Jörg", bbs="The Board"),
     ["install", "--json", "--lord-dir", "/bbs/lord/", "--module-dir", "{board}",
      "--sysop", "Jörg", "--bbs", "The Board"]),
    (dict(backup=True, drives={"d": "/srv/d", "C:": "/srv/bbs"}, dosbox_conf="/srv/dosbox.conf"),
     ["install", "--json", "--module-dir", "{board}", "--drive", "C:=/srv/bbs",
      "--drive", "D:=/srv/d", "--dosbox-conf", "/srv/dosbox.conf", "--backup"]),
    (dict(_ansible_check_mode=True, _ansible_diff=True),
     ["install", "--json", "--module-dir", "{board}", "--check", "--diff"]),
    # An uninstall passes only the LORD directory; sysop and bbs are not its.
    (dict(state="absent", sysop="Jo"), ["uninstall", "--json"]),
    (dict(state="absent", lord_dir="/bbs/lord/", backup=True),
     ["uninstall", "--json", "--lord-dir", "/bbs/lord/", "--backup"]),
], ids=["stored", "all-given", "drives-backup", "check-diff", "absent-stored", "absent-lord-dir"])
def test_command_line(run_module, board, options, expected):
    args = dict(module_dir=board, **options)
    command = expected[0]
    reply = dict(ADDED, command=command)
    result, program = run_module(orvek_install.main, args,
                                 {"status": [(0, INSTALLED, "")], command: [(0, reply, "")]})
    assert not result.get("failed"), result
    call = program.call(command)
    assert call["args"] == [BIN] + [a.replace("{board}", board) for a in expected]
    assert call["cwd"] == board
    # Every run, the look before it included, in the module's UTF-8 locale.
    assert program.commands() == ["status", command]
    for run in program.calls:
        assert run["env"]["LC_ALL"] == "C.UTF-8" and run["env"]["LANG"] == "C.UTF-8"
    assert program.calls[0]["args"][1:4] == ["status", "--check", "--json"]


def test_absent_with_only_lord_dir_runs_where_no_settings_are(run_module, tmp_path):
    result, program = run_module(
        orvek_install.main, dict(state="absent", lord_dir="/bbs/lord/"),
        {"status": [(1, dict(NOT_INSTALLED, settings=None), "")],
         "uninstall": [(0, dict(command="uninstall", changed=True, removed=1), "")]})
    assert result["changed"] is True
    assert program.call("uninstall")["cwd"] == str(tmp_path / "module-tmp")
    # No look there: status finds no LORD directory without settings.
    assert program.commands() == ["uninstall"]


@pytest.mark.parametrize("args, said", [
    (dict(), "one of the following is required: module_dir, lord_dir"),
    (dict(lord_dir="/bbs/lord/"), "state is present but all of the following are missing: module_dir"),
    (dict(module_dir="{board}", drives={"CC": "/srv"}), "'CC' is not a drive letter"),
    (dict(module_dir="{board}", drives={"c": "/a", "C:": "/b"}), "C: is given twice"),
    (dict(module_dir="{board}nowhere/"), "is not a directory"),
], ids=["no-directory", "present-without-module-dir", "bad-letter", "letter-twice", "no-such-dir"])
def test_options_refused_before_anything_runs(run_module, board, args, said):
    args = dict((k, v.replace("{board}", board) if isinstance(v, str) else v)
                for k, v in args.items())
    result, program = run_module(orvek_install.main, args, {"status": [(0, INSTALLED, "")]})
    assert result["failed"] is True and not result.get("changed")
    assert said in result["msg"]
    assert program.calls == []


# What a failed run makes of the program's answers: (rc, stdout, stderr) of
# the command, then the looks of status --check before and after it.
FAILURES = [
    # Killed by SIGKILL once the files changed: nothing printed, status
    # sees the entry the run added.
    ("sigkill-after-write", (-9, "", ""), [NOT_INSTALLED, INSTALLED],
     "ended by signal 9 (SIGKILL)", True),
    ("sigkill-before-write", (-9, "", ""), [NOT_INSTALLED, NOT_INSTALLED],
     "ended by signal 9 (SIGKILL)", False),
    ("sigkill-half-made", (-9, "", ""), [NOT_INSTALLED, PENDING],
     "ended by signal 9 (SIGKILL); the next run finishes the change it left half made", True),
    # SIGTERM: the program finished the change, said so, and died by it.
    ("sigterm-finished",
     (-15, dict(ADDED, failed=True, signal=15, finished=True, taken_back=False), ""),
     [NOT_INSTALLED, INSTALLED], "ended by signal 15 (SIGTERM), the change under way finished first",
     True),
    ("sigterm-taken-back",
     (-15, dict(ADDED, changed=False, failed=True, signal=15, finished=False, taken_back=True), ""),
     [NOT_INSTALLED, NOT_INSTALLED], "ended by signal 15 (SIGTERM), the change under way taken back",
     False),
    ("file-operation",
     (3, dict(ADDED, changed=False, failed=True, dos_error=5,
              message="cannot open /bbs/lord/LOGNOW.TXT for appending: access denied"), "x"),
     [NOT_INSTALLED], "cannot open /bbs/lord/LOGNOW.TXT for appending: access denied", False),
    ("stderr-only", (1, dict(ADDED, changed=False, failed=True), "orvek-install: refused\n"),
     [NOT_INSTALLED], "orvek-install: refused", False),
    ("nothing-said", (1, "", ""), [NOT_INSTALLED, NOT_INSTALLED],
     BIN + " printed no JSON (exit status 1)", False),
]


@pytest.mark.parametrize("reply, looks, msg, changed", [f[1:] for f in FAILURES],
                         ids=[f[0] for f in FAILURES])
def test_failure_says_why_and_what_changed(run_module, board, reply, looks, msg, changed):
    result, program = run_module(
        orvek_install.main, dict(module_dir=board),
        {"status": [(0 if look["installed"] else 1, look, "") for look in looks],
         "install": [reply]})
    assert result["failed"] is True
    assert result["msg"] == msg
    assert result["changed"] is changed
    assert result["rc"] == reply[0]


@pytest.mark.parametrize("options, before", [
    (dict(), dict(NOT_INSTALLED, settings=None)),
    (dict(lord_dir="/other/lord/"), NOT_INSTALLED),
], ids=["no-settings-yet", "another-lord-dir"])
def test_killed_where_status_does_not_see_lord_counts_as_changed(run_module, board, options,
                                                                 before):
    # status finds LORD by the stored settings: with none, or with the run
    # naming another LORD directory, the same answer before and after the
    # kill tells nothing of the files the run changed.
    result, _ = run_module(orvek_install.main, dict(module_dir=board, **options),
                           {"status": [(1, before, "")], "install": [(-9, "", "")]})
    assert result["failed"] is True and result["changed"] is True
    assert result["msg"] == "ended by signal 9 (SIGKILL)"


def test_killed_where_status_cannot_look_counts_as_changed(run_module, board):
    # A program whose status has no --check: what the files hold is not
    # known, so the task does not claim nothing changed.
    usage = dict(command="status", failed=True, message="option '--check' does not apply")
    result, _ = run_module(orvek_install.main, dict(module_dir=board),
                           {"status": [(2, usage, "")], "install": [(-9, "", "")]})
    assert result["failed"] is True and result["changed"] is True
    assert result["msg"] == "ended by signal 9 (SIGKILL)"


def test_success_maps_backup_diff_and_warnings(run_module, board):
    reply = dict(ADDED, entry="replaced", backup="/bbs/lord/3RDPARTY.DAT.~1~",
                 warnings=["ORVEK-MODULE is not a DOS name"],
                 diff=[dict(file="/bbs/lord/3RDPARTY.DAT", before="A\\r\nB\\r\n",
                            after="A\\r\nC\\x1a\\r\n")])
    result, _ = run_module(orvek_install.main, dict(module_dir=board, _ansible_diff=True),
                           {"status": [(0, INSTALLED, "")], "install": [(0, reply, "")]})
    assert result["changed"] is True and not result.get("failed")
    assert result["backup_file"] == "/bbs/lord/3RDPARTY.DAT.~1~"
    assert result["diff"] == [dict(before_header="/bbs/lord/3RDPARTY.DAT",
                                   after_header="/bbs/lord/3RDPARTY.DAT",
                                   before="A\nB\n", after="A\nC\\x1a\n")]
    assert result["warnings"] == ["ORVEK-MODULE is not a DOS name"]
    assert result["result"]["entry"] == "replaced"


def test_dos_module_dir_runs_in_the_mapped_directory(run_module, tmp_path):
    (tmp_path / "bbs" / "Doors" / "ORVEK").mkdir(parents=True)
    mapped = dict(INSTALLED, drives={"C:": str(tmp_path / "bbs")})
    result, program = run_module(
        orvek_install.main, dict(module_dir="C:\\DOORS\\orvek\\", drives={"c": str(tmp_path / "bbs")}),
        {"status": [(0, mapped, "")], "install": [(0, ADDED, "")]})
    assert not result.get("failed"), result
    assert program.call("install")["cwd"] == str(tmp_path / "bbs" / "Doors" / "ORVEK")
    assert "C:\\DOORS\\orvek\\" in program.call("install")["args"]
