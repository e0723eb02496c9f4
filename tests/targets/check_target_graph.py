#!/usr/bin/env python3
"""Configures the tree into a scratch folder with --graphviz and checks the graph
of link dependencies: no cycle among the project's targets, and no core library
that reaches a Qt module other than Qt Core and Qt Network, directly or through
another target. Offences listed in the allow-list ("core-qt: target: Qt6::Module")
pass while they last; a listed one that no longer offends fails, so the list shrinks.

usage: check_target_graph.py CMAKE SOURCE_DIR WORK_DIR GENERATOR [ALLOWLIST]
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path

# Libraries that link Qt Core and Qt Network only: (target, must exist[, the Qt modules it
# may reach besides those]). A renamed or
# merged library updates this table rather than dropping out of it; a library still to
# come is listed as not required, and is checked from the day it exists.
CORE_TARGETS = [
    ("orvane_core", True),
    ("orvane_alarms", True),
    ("orvane_mqtt", True),
    ("orvane_session", True),
    ("orvane_remote", True),
    ("orvane_platform_color", True),
    ("orvane_text", True),
    ("orvane_display_trend", True),
    ("orvane_codepage", True),
    ("arborix", True),
    ("postrel", True),
    ("chronik", True),
    ("tabulon2xmodel", True),
    ("numiramodel", True),
    ("nexocmdprotocol5", True),
    ("orvane_settings", True),
    ("orvane_protocol_core", True),
    ("orvane_versioninfo", True),
    ("orvane_version", True),
    ("orvane_web", True, ("Qt6::HttpServer", "Qt6::WebSockets")),
    ("orvane_session", False),
    ("orvane_remote", False),
    # The recording and the recorder keep their file through Qt Sql too.
    ("orvane_recording", True, ("Qt6::Sql",)),
    ("orvane_recorder", True, ("Qt6::Sql",)),
    # The recording's InfluxDB writer shares the recording's queue, so Qt Sql comes with it.
    ("orvane_influx", True, ("Qt6::Sql",)),
]
# The Qt modules a core library may reach; whatever these reach in turn (Qt's own
# internal targets) comes with them. Every other Qt6:: target is forbidden.
ALLOWED_QT = ("Qt6::Core", "Qt6::Network")
# Modules one core library may reach besides those: the browser view's server.

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"(?:\s*,\s*shape\s*=\s*(\w+))?')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_graph(dot):
    """{target: targets it links}, and the set of targets that are executables."""
    names, edges, executables = {}, {}, set()
    for line in dot.read_text().splitlines():
        if m := NODE.match(line):
            names[m[1]] = m[2]
            if m[3] == "egg":
                executables.add(m[2])
        elif m := EDGE.match(line):
            edges.setdefault(m[1], set()).add(m[2])
    graph = {name: set() for name in names.values()}
    for a, targets in edges.items():
        graph[names[a]].update(names[b] for b in targets if names[b] != names[a])
    return graph, executables


def strongly_connected(graph):
    """Tarjan's algorithm, iterative: the components with more than one node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in graph:
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = set()
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.add(top)
                    if top == node:
                        break
                if len(component) > 1:
                    found.append(component)
    return found


def reachable(graph, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def path_to(graph, start, goal):
    previous, todo = {start: None}, [start]
    while todo:
        node = todo.pop(0)
        if node == goal:
            path = []
            while node is not None:
                path.append(node)
                node = previous[node]
            return " -> ".join(reversed(path))
        for nxt in sorted(graph.get(node, ())):
            if nxt not in previous:
                previous[nxt] = node
                todo.append(nxt)
    return ""


def forbidden_qt(graph, target, executables=(), extra=()):
    """The Qt libraries that target reaches other than the allowed modules (and extra) and
    their own needs. Executables (moc, rcc) are the build's tools, not something linked."""
    allowed = set(executables)
    for module in ALLOWED_QT + tuple(extra):
        if module in graph:
            allowed |= {module} | reachable(graph, module)
    return sorted(n for n in reachable(graph, target) if n.startswith("Qt6::") and n not in allowed)


def core_faults(graph, executables, allowed):
    """Faults of the core libraries; allowed is the set of "target: Qt6::Module" entries."""
    faults, found = [], set()
    for target, required, *extra in CORE_TARGETS:
        if target not in graph:
            if required:
                faults.append(f"core library {target} is not a target any more; update the table")
            continue
        for bad in forbidden_qt(graph, target, executables, extra[0] if extra else ()):
            found.add(f"{target}: {bad}")
            if f"{target}: {bad}" not in allowed:
                faults.append(f"core library {target} links {bad}: {path_to(graph, target, bad)}")
    for entry in sorted(allowed - found):
        faults.append(f"core-qt: {entry}: no longer offends; remove it from the allow-list")
    return faults


def read_allowed(path):
    allowed = set()
    for line in Path(path).read_text().splitlines() if path else ():
        rule, _, entry = line.split("#", 1)[0].strip().partition(": ")
        if rule == "core-qt":
            allowed.add(entry.strip())
    return allowed


def main():
    cmake, source, work, generator = sys.argv[1:5]
    allowed = read_allowed(sys.argv[5] if len(sys.argv) > 5 else None)
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    dot = work / "targets.dot"
    run = subprocess.run(
        [cmake, "-S", source, "-B", str(work / "tree"), "-G", generator, f"--graphviz={dot}",
         "-DORVANE_TESTS=ON", "-DORVANE_BENCH=OFF", "-DORVANE_FUZZ=OFF"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    if run.returncode != 0 or not dot.exists():
        print(run.stdout)
        print("configuring the tree for its target graph failed")
        return 1
    graph, executables = read_graph(dot)
    faults = []

    for cycle in strongly_connected(graph):
        faults.append("link cycle among: " + ", ".join(sorted(cycle)))

    faults += core_faults(graph, executables, allowed)

    for fault in faults:
        print(fault)
    print(f"{len(graph)} targets checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
