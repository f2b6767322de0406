#!/usr/bin/env python3
"""Checks that the library's includes point one way.

The folders form layers, each allowed to include only the layers below it
(and its own folder):

    exports
    distance  admin  geocode  csv    (operations: none includes another)
    pipeline
    xml  transport                   (neither includes the other)
    records  frame                   (records may include frame)
    platform
    include                          (the public header, open to all)

It also checks that no two files include each other, directly or through
others.  Prints every offending include and exits 1 when there is one.
"""
import os
import re
import sys

RANK = {
    "include": 0,
    "platform": 1,
    "frame": 2,
    "records": 3,
    "xml": 4,
    "transport": 4,
    "pipeline": 5,
    "distance": 6,
    "admin": 6,
    "geocode": 6,
    "csv": 6,
    "exports": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    head = path.split("/", 1)[0]
    if head in RANK:
        return head
    if path.startswith("kolvarin") and path.endswith(".h"):
        return "include"  # the public headers, found through include/
    return None


def main(root):
    graph = {}
    problems = []
    for folder in RANK:
        base = os.path.join(root, folder)
        # A layer's subfolders (platform/win/, the Windows forms of the
        # platform layer) belong to it.
        names = []
        for current, dirs, files in os.walk(base):
            dirs.sort()
            sub = os.path.relpath(current, base)
            for name in sorted(files):
                names.append(name if sub == "." else f"{sub}/{name}")
        for name in names:
            if not name.endswith((".h", ".cc", ".def", ".in")):
                continue
            source = f"{folder}/{name}"
            with open(os.path.join(base, name), encoding="utf-8") as f:
                text = f.read()
            targets = INCLUDE.findall(text)
            graph[source] = [t if "/" in t else f"include/{t}" for t in targets]
            for target in targets:
                to = folder_of(target)
                if to is None or to == folder:
                    continue
                if RANK[to] >= RANK[folder]:
                    problems.append(f"{source} includes {target}: {to} is not below {folder}")
    # No circle of includes between files.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                problems.append("circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
