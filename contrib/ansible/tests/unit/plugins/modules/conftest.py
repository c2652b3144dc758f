# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""The modules run in-process against a stand-in for orvek-install: each
run_command call is answered from a script of (rc, stdout, stderr) by the
command it runs, and recorded with its directory and environment. The
module's own exit_json and fail_json print their JSON and exit, so a
test reads what Ansible would."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes


class Program:
    """Answers for each of the program's commands ("status", "install",
    "uninstall"): a list taken in turn (the last one repeated)."""

    def __init__(self, answers):
        self.answers = dict((command, list(replies)) for command, replies in answers.items())
        self.calls = []

    def run_command(self, module, args, cwd=None, environ_update=None, **_):
        self.calls.append(dict(args=list(args), cwd=cwd, env=dict(environ_update or {})))
        replies = self.answers[args[1]]
        reply = replies.pop(0) if len(replies) > 1 else replies[0]
        rc, out, err = reply
        return rc, out if isinstance(out, str) else json.dumps(out), err

    def commands(self):
        return [call["args"][1] for call in self.calls]

    def call(self, command):
        found = [c for c in self.calls if c["args"][1] == command]
        assert len(found) == 1, self.calls
        return found[0]


@pytest.fixture
def run_module(monkeypatch, capsys, tmp_path):
    """run_module(main, args, answers) -> (result JSON, Program)."""

    def run(main, args, answers):
        program = Program(answers)
        monkeypatch.setattr(basic.AnsibleModule, "run_command",
                            lambda self, a, **kw: program.run_command(self, a, **kw))
        tmpdir = tmp_path / "module-tmp"
        tmpdir.mkdir(exist_ok=True)
        full = dict(binary="/opt/orvek/orvek-install", _ansible_tmpdir=str(tmpdir),
                    _ansible_remote_tmp=str(tmpdir), _ansible_keep_remote_files=False)
        full.update(args)
        monkeypatch.setattr(basic, "_ANSIBLE_ARGS",
                            to_bytes(json.dumps({"ANSIBLE_MODULE_ARGS": full})))
        with pytest.raises(SystemExit):
            main()
        return json.loads(capsys.readouterr().out), program

    return run
