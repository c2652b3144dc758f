# SPDX-License-Identifier: MIT
# Copyright: orvek-install maintainers
# MIT License (see galaxy.yml)
"""The collection's shared helpers: a DOS directory found on the host
through a drive map, as DOS finds it."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

import pytest

from ansible_collections.quorix.orvek.plugins.module_utils.orvek import host_directory


@pytest.mark.parametrize("typed, expected", [
    ("C:\\DOORS\\ORVEK\\", "bbs/Doors/ORVEK"),
    ("c:/doors/orvek", "bbs/Doors/ORVEK"),
    # .. stops at the drive's root, as in DOS.
    ("C:\\..\\..\\DOORS\\ORVEK\\", "bbs/Doors/ORVEK"),
    ("C:\\DOORS\\..\\DOORS\\.\\ORVEK\\", "bbs/Doors/ORVEK"),
    ("D:\\ORVEK\\", None),
    ("C:\\DOORS\\MISSING\\", None),
    # A host path is the host's.
    ("/srv/bbs/doors/", "/srv/bbs/doors/"),
], ids=["backslashes", "slashes-lower-case", "dotdot-at-root", "dot-and-dotdot", "unmapped-drive",
        "missing-name", "host-path"])
def test_host_directory(tmp_path, typed, expected):
    (tmp_path / "bbs" / "Doors" / "ORVEK").mkdir(parents=True)
    found = host_directory(typed, {"C:": str(tmp_path / "bbs")})
    if expected is None or expected.startswith("/"):
        assert found == expected
    else:
        assert found == os.path.join(str(tmp_path), expected)
