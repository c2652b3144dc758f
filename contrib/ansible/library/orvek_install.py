#!/usr/bin/python3
# Ansible module: registers the Quorix Orvek IGM with LORD by running
# orvek-install with --json in the module's directory.

DOCUMENTATION = r"""
module: orvek_install
short_description: Register the Quorix Orvek IGM with LORD
description:
  - Runs C(orvek-install install) or C(orvek-install uninstall) with C(--json)
    in O(module_dir), where the settings file ORVEK.DAT lives.
  - Supports check mode and diff mode.
options:
  lord_dir:
    description: LORD's directory, with its trailing slash.
    type: str
    required: true
  module_dir:
    description: The IGM's directory, with its trailing slash; the command runs there.
    type: str
    required: true
  sysop:
    description: The sysop's name (stored upper-cased). Required when O(state=present).
    type: str
  bbs:
    description: The BBS name (stored upper-cased). Required when O(state=present).
    type: str
  state:
    description: Whether the entry is in LORD's 3RDPARTY.DAT.
    type: str
    choices: [present, absent]
    default: present
  backup:
    description: Keep a copy of 3RDPARTY.DAT beside it before it is rewritten.
    type: bool
    default: false
  binary:
    description: The orvek-install program, a path or a name found on PATH.
    type: str
    default: orvek-install
"""

EXAMPLES = r"""
- name: Quorix Orvek registered with LORD
  orvek_install:
    lord_dir: /bbs/lord/
    module_dir: /bbs/doors/orvek/
    sysop: Jo Sysop
    bbs: The Board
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
    if p["backup"]:
        args.append("--backup")
    if module.check_mode:
        args.append("--check")
    if module._diff:
        args.append("--diff")
    return args


def ansible_diff(result):
    return [{"before_header": d["file"], "after_header": d["file"],
             "before": d["before"], "after": d["after"]}
            for d in result.get("diff", [])]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            lord_dir=dict(type="str", required=True),
            module_dir=dict(type="str", required=True),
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
            module.fail_json(msg="%s not found on PATH" % binary)
        binary = found
    if not os.path.isdir(module.params["module_dir"]):
        module.fail_json(msg="module_dir %s is not a directory" % module.params["module_dir"])

    args = command_line(module, binary)
    rc, out, err = module.run_command(args, cwd=module.params["module_dir"])
    try:
        result = json.loads(out)
    except ValueError:
        module.fail_json(msg=err.strip() or "orvek-install printed no JSON", rc=rc,
                         stdout=out, stderr=err, cmd=args)
    if rc != 0 or result.get("failed"):
        module.fail_json(msg=result.get("message", err.strip()), rc=rc, result=result,
                         stderr=err, cmd=args)
    response = dict(changed=bool(result.get("changed")), result=result, rc=rc)
    if module._diff:
        response["diff"] = ansible_diff(result)
    module.exit_json(**response)


if __name__ == "__main__":
    main()
