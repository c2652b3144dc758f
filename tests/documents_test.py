#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The documents against the tree: every file of src/ is named in
CONTRIBUTING.md's Layout, every src/ path a document names exists, and
every relative link between the documents reaches a file and, with a
#fragment, one of its headings.

Usage: documents_test.py SOURCE_DIR"""

import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "."
faults = []


def read(name):
    with open(os.path.join(root, name), encoding="utf-8") as f:
        return f.read()


documents = ["README.md", "CONTRIBUTING.md"] + sorted(
    "docs/" + n for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md")
)

# Each file of src/ in the Layout, by its name or by its module's (the
# name without its extension, as the table names a header and its source).
contributing = read("CONTRIBUTING.md")
start = contributing.find("\n## Layout\n")
end = contributing.find("\n## ", start + 1)
if start < 0:
    faults.append("CONTRIBUTING.md has no Layout section")
layout = contributing[start:end]
named = set(re.findall(r"`([^`]+)`", layout))
for folder, _, files in os.walk(os.path.join(root, "src")):
    for name in sorted(files):
        path = os.path.relpath(os.path.join(folder, name), root)
        if not ({name, name.split(".")[0], path} & named):
            faults.append(f"{path} is not named in CONTRIBUTING.md's Layout")


def slug(heading):
    """The fragment a heading is linked by, as GitHub makes it."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(name):
    return {slug(h) for h in re.findall(r"^#+ (.+)$", read(name), re.M)}


for doc in documents:
    text = read(doc)
    # Paths of src/ named in the text.
    for path in set(re.findall(r"`(src/[^`\s]*)`", text)):
        if not any(c in path for c in "*{") and not os.path.exists(os.path.join(root, path)):
            faults.append(f"{doc} names {path}, which is not in the tree")
    # Relative links (not URLs), images included.
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        file, _, fragment = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(doc), file)) if file else doc
        if not os.path.exists(os.path.join(root, linked)):
            faults.append(f"{doc} links to {target}: no such file")
        elif fragment and linked.endswith(".md") and fragment not in anchors(linked):
            faults.append(f"{doc} links to {target}: no such heading")

for fault in faults:
    print(fault)
print(f"documents: {len(documents)} read, {len(faults)} faults")
sys.exit(1 if faults else 0)
