#!/usr/bin/env python3
"""Checks that the link dependencies of the modules follow the arrows of docs/architecture.md.

usage: check_module_graph.py GRAPH MODULES [ROOT]

GRAPH is what `cmake --graphviz` writes for a configured build, MODULES the list of modules that
the same configuration writes (modules.txt: kind, target and folder on each line), ROOT the checkout
(by default the one that holds this script). It fails when the modules link in a cycle, or when one
links against the arrows:

- only the start tables, of all that is not in applications/, may link an application;
- a third-party library links no module of ours: it calls its port, which links it;
- the simulator and the firmware link nothing of each other.

It fails as well when a file of a module includes a header of another module of ours that the
module does not reach, and when a header that other modules include includes one of a module that
its own module links only privately, which they would then include without reaching it.

A module reaches what it links, and what that links PUBLIC or INTERFACE, on and on: what a compile
of it is given. A unit test reaches what its test target does and what its module does; an object
library is part of what links it, as the simulator's models are of the board. A module's files are
those in its folder and below, but for folders with a CMakeLists.txt of their own, as
cmake/modules.cmake finds its sources. Only "..." includes are read, looked for as the compiler
does; headers that are no module's (platform/, tests/support) and those of the third-party libraries
on their own include paths are left to the rules above.
"""

import os
import re
import sys

#: The one module outside applications/ that may name them.
START_TABLES = "targets/q17/start_tables"

#: Where a "..." include is looked for after the includer's own folder: the checkout root of every
#: module, and the firmware's target folder, which holds "vesk_hal/...".
INCLUDE_FOLDERS = ("", "targets/q17")

SOURCE_SUFFIXES = (".c", ".cpp", ".h")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

#: The style of a link to an object library, whatever its kind.
CONTAINED = "contained"

#: The styles of a link that whoever links its source reaches through it.
PASSED_ON = ("solid", "dashed", CONTAINED)


def read_graph(text):
    """The edges of a graphviz file of CMake's, as {target: {target that it links: style}}, the
    style "solid" (PUBLIC), "dashed" (INTERFACE), "dotted" (PRIVATE) or CONTAINED."""
    names = {}
    objects = set()
    edges = {}
    for line in text.splitlines():
        node = re.match(r'\s*"(node\d+)" \[ label = "((?:[^"\\]|\\.)*)"(?:, shape = (\w+))?', line)
        if node:
            names[node.group(1)] = node.group(2)
            if node.group(3) == "hexagon":
                objects.add(node.group(1))
            continue
        edge = re.match(r'\s*"(node\d+)" -> "(node\d+)"(?: \[ style = (\w+) \])?', line)
        if edge:
            source, target = names[edge.group(1)], names[edge.group(2)]
            # The objects of an object library become part of whatever links it, so that whoever
            # links that links them: the board holds the simulator's modules so.
            style = CONTAINED if edge.group(2) in objects else edge.group(3) or "solid"
            links = edges.setdefault(source, {})
            # A target linked twice passes on what the more open of the two links does.
            if links.get(target) not in PASSED_ON:
                links[target] = style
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


def module_files(root, modules):
    """{path from the root: module} for the sources and headers of each module."""
    owners = {}
    for target, (_, folder) in modules.items():
        top = os.path.join(root, folder)
        for here, folders, files in os.walk(top):
            if here != top and "CMakeLists.txt" in files:
                # A folder with its own CMakeLists.txt is another module, or none.
                folders.clear()
                continue
            folders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(here, name), root)
                    owners[path.replace(os.sep, "/")] = target
    return owners


def includes(root, path):
    """The files of the checkout that the "..." includes of `path` name, found as the compiler
    finds them; an include found nowhere (a generated header) is left out."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        text = source.read()
    found = []
    for name in INCLUDE.findall(text):
        for folder in (os.path.dirname(path),) + INCLUDE_FOLDERS:
            candidate = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
            if not candidate.startswith("../") and os.path.isfile(os.path.join(root, candidate)):
                found.append((name, candidate))
                break
    return found


def passed_on(edges, targets):
    """The targets, and what they link PUBLIC or INTERFACE, on and on."""
    seen = set(targets)
    frontier = list(seen)
    while frontier:
        node = frontier.pop()
        for successor, style in edges.get(node, {}).items():
            if style in PASSED_ON and successor not in seen:
                seen.add(successor)
                frontier.append(successor)
    return seen


def reached(edges, target):
    """The targets whose headers a compile of `target` is given: those it links, and what those
    link PUBLIC or INTERFACE, on and on."""
    return passed_on(edges, edges.get(target, {}))


def published(edges, target):
    """What whoever links `target` reaches through it."""
    links = edges.get(target, {})
    return passed_on(edges, [successor for successor in links if links[successor] in PASSED_ON])


def read_sources(root, modules):
    """{path: module} and {path: [(include as written, file)]} of the modules' files."""
    owners = module_files(root, modules)
    return owners, {path: includes(root, path) for path in owners}


def unlinked_includes(edges, owners, included):
    """(file, module, header, owner) for each include of a header of a module that the including
    module does not reach."""
    reach = {}
    found = []
    for path, module in sorted(owners.items()):
        # A unit test is a target of its own, which links its module, and with it what the module
        # links privately, and what else the test needs.
        test = f"{module}_test" if path.endswith("_test.cpp") else None
        key = test or module
        if key not in reach:
            reach[key] = reached(edges, module) | {module}
            if test:
                reach[key] |= reached(edges, test)
        for name, header in included[path]:
            owner = owners.get(header)
            if owner is not None and owner not in reach[key]:
                found.append((path, test or module, name, owner))
    return found


def private_includes_of_shared_headers(edges, owners, included):
    """(header, a module that includes it, include, owner) for each header that other modules
    include, directly or through the module's other headers, and that includes a header of a
    module that its own module links only privately, and so does not pass on to them."""
    shared = {}
    for path, module in sorted(owners.items()):
        for _, header in included[path]:
            if owners.get(header) not in (None, module):
                shared.setdefault(header, module)
    frontier = list(shared)
    while frontier:
        header = frontier.pop()
        for _, inner in included[header]:
            if owners.get(inner) == owners[header] and inner not in shared:
                shared[inner] = shared[header]
                frontier.append(inner)
    found = []
    for header, includer in sorted(shared.items()):
        module = owners[header]
        linked, passed = reached(edges, module), published(edges, module) | {module}
        for name, inner in included[header]:
            owner = owners.get(inner)
            if owner in linked and owner not in passed:
                found.append((header, includer, name, owner))
    return found


def problems(edges, modules, root=None):
    """The messages, one for each cycle, each link against the arrows and, given the checkout,
    each include of a module that is not linked."""
    def named(target):
        return f"{target} ({modules[target][1]})" if target in modules else target

    among_modules = {source: [target for target in targets if target in modules]
                     for source, targets in edges.items() if source in modules}
    messages = [f"cycle: {' -> '.join(cycle)}" for cycle in find_cycles(among_modules)]
    for source, target, reason in against_the_arrows(edges, modules):
        messages.append(f"{named(source)} links {named(target)}: {reason}")
    if root is None:
        return messages
    owners, included = read_sources(root, modules)
    for path, module, header, owner in unlinked_includes(edges, owners, included):
        messages.append(f"{path} includes \"{header}\" of {named(owner)}, which {module} does not "
                        f"link: name {owner} among its dependencies, or leave the header")
    for path, includer, header, owner in private_includes_of_shared_headers(edges, owners,
                                                                            included):
        module = owners[path]
        messages.append(f"{path}, which {includer} includes, includes \"{header}\" of "
                        f"{named(owner)}, which {module} links only privately: name {owner} "
                        f"under DEPENDS")
    return messages


def main(arguments):
    if len(arguments) not in (2, 3) or arguments[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if arguments[:1] in (["-h"], ["--help"]) else 2
    root = arguments[2] if len(arguments) == 3 else os.path.dirname(os.path.dirname(
        os.path.realpath(__file__)))
    with open(arguments[0], encoding="utf-8") as graph, \
            open(arguments[1], encoding="utf-8") as modules:
        found = problems(read_graph(graph.read()), read_modules(modules.read()), root)
    for message in found:
        print(f"module graph: {message}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
