#!/usr/bin/env python3
"""Checks that the link dependencies of the modules follow the arrows of docs/architecture.md.

usage: check_module_graph.py GRAPH MODULES

GRAPH is what `cmake --graphviz` writes for a configured build, MODULES the list of modules that
the same configuration writes (modules.txt: kind, target and folder on each line). It fails when
the modules link in a cycle, or when one links against the arrows:

- only the start tables, of all that is not in applications/, may link an application;
- a third-party library links no module of ours: it calls its port, which links it;
- the simulator and the firmware link nothing of each other.
"""

import re
import sys

#: The one module outside applications/ that may name them.
START_TABLES = "targets/q17/start_tables"


def read_graph(text):
    """The edges of a graphviz file of CMake's, as {target: [targets that it links]}."""
    names = {}
    edges = {}
    for line in text.splitlines():
        node = re.match(r'\s*"(node\d+)" \[ label = "((?:[^"\\]|\\.)*)"', line)
        if node:
            names[node.group(1)] = node.group(2)
            continue
        edge = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
        if edge:
            source, target = names[edge.group(1)], names[edge.group(2)]
            edges.setdefault(source, [])
            if target not in edges[source]:
                edges[source].append(target)
    return edges


def read_modules(text):
    """{target: (kind, folder)} from the lines "kind target folder" of modules.txt."""
    modules = {}
    for line in text.splitlines():
        if line.strip():
            kind, target, folder = line.split()
            modules[target] = (kind, folder)
    return modules


def find_cycles(edges):
    """Each set of targets that reach one another, as one cycle through them, in a stable order."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(start):
        # Tarjan's algorithm without recursion, which a deep graph would exhaust.
        work = [(start, iter(edges.get(start, ())))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(edges.get(successor, ()))))
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = set()
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.add(member)
                        if member == node:
                            break
                    if len(group) > 1 or node in edges.get(node, ()):
                        groups.append(group)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return [cycle_through(group, edges) for group in sorted(groups, key=min)]


def cycle_through(group, edges):
    """The shortest cycle inside the group, from its first member in the order of names."""
    cycles = [shortest_cycle(start, group, edges) for start in sorted(group)]
    return min(cycles, key=len)


def shortest_cycle(start, group, edges):
    """The shortest path from `start` back to it inside the group."""
    paths = {start: [start]}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for successor in sorted(edges.get(node, ())):
                if successor == start:
                    return paths[node] + [start]
                if successor in group and successor not in paths:
                    paths[successor] = paths[node] + [successor]
                    following.append(successor)
        frontier = following
    raise AssertionError(f"no cycle through {start}")


def against_the_arrows(edges, modules):
    """(source, target, reason) for each link that goes against the arrows."""
    found = []
    for source in sorted(edges):
        if source not in modules:
            continue
        source_kind, source_folder = modules[source]
        for target in edges[source]:
            if target not in modules:
                continue
            target_kind, target_folder = modules[target]
            if source_kind == "simulator" and target_kind != "simulator":
                found.append((source, target, "the simulator links nothing of the firmware"))
            elif source_kind != "simulator" and target_kind == "simulator":
                found.append((source, target, "the firmware links nothing of the simulator"))
            elif source_kind == "third_party" and target_kind != "third_party":
                found.append((source, target, "a third-party library calls its port but does "
                              "not link it; the port links the library"))
            elif (target_folder.startswith("applications/")
                  and not source_folder.startswith("applications/")
                  and source_folder != START_TABLES):
                found.append((source, target, "only the start tables link applications; declare "
                              "what a library needs in lib/ and let the service implement it"))
    return found


def problems(edges, modules):
    """The messages, one for each cycle and each link against the arrows."""
    def named(target):
        return f"{target} ({modules[target][1]})" if target in modules else target

    among_modules = {source: [target for target in targets if target in modules]
                     for source, targets in edges.items() if source in modules}
    messages = [f"cycle: {' -> '.join(cycle)}" for cycle in find_cycles(among_modules)]
    for source, target, reason in against_the_arrows(edges, modules):
        messages.append(f"{named(source)} links {named(target)}: {reason}")
    return messages


def main(arguments):
    if len(arguments) != 2 or arguments[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if arguments[:1] in (["-h"], ["--help"]) else 2
    with open(arguments[0], encoding="utf-8") as graph, \
            open(arguments[1], encoding="utf-8") as modules:
        found = problems(read_graph(graph.read()), read_modules(modules.read()))
    for message in found:
        print(f"module graph: {message}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
