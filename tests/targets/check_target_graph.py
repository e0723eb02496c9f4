#!/usr/bin/env python3
"""Configures the tree into a scratch folder with --graphviz and checks the graph
of link dependencies: no cycle among the project's targets, and no core library
that reaches Qt Widgets or Qt Gui, directly or through another target.

usage: check_target_graph.py CMAKE SOURCE_DIR WORK_DIR GENERATOR
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path

# Libraries that must stay free of widgets and painting: (target, must exist).
# A renamed or merged library updates this table rather than dropping out of it.
CORE_TARGETS = [
    ("orvane_core", True),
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
    ("nexocmdprotocol5", True),
    ("orvane_settings", True),
    ("orvane_protocol_core", True),
    ("orvane_versioninfo", True),
    ("orvane_version", True),
]
FORBIDDEN = {"Qt6::Widgets", "Qt6::Gui"}

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_graph(dot):
    names, edges = {}, {}
    for line in dot.read_text().splitlines():
        if m := NODE.match(line):
            names[m[1]] = m[2]
        elif m := EDGE.match(line):
            edges.setdefault(m[1], set()).add(m[2])
    graph = {name: set() for name in names.values()}
    for a, targets in edges.items():
        graph[names[a]].update(names[b] for b in targets if names[b] != names[a])
    return graph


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


def main():
    cmake, source, work, generator = sys.argv[1:5]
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
    graph = read_graph(dot)
    faults = []

    for cycle in strongly_connected(graph):
        faults.append("link cycle among: " + ", ".join(sorted(cycle)))

    for target, required in CORE_TARGETS:
        if target not in graph:
            if required:
                faults.append(f"core library {target} is not a target any more; update the table")
            continue
        for bad in sorted(FORBIDDEN & reachable(graph, target)):
            faults.append(f"core library {target} links {bad}: {path_to(graph, target, bad)}")

    for fault in faults:
        print(fault)
    print(f"{len(graph)} targets checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
