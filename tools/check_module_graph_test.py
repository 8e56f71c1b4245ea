"""The module graph check, on small graphs in the form that `cmake --graphviz` writes."""

import pytest

import check_module_graph as check

MODULES = check.read_modules("""
firmware vesk lib/vesk
firmware storage lib/storage
firmware toolbox lib/toolbox
firmware storage_service applications/services/storage
firmware power applications/services/power
firmware start_tables targets/q17/start_tables
firmware mbedtls_port targets/q17/mbedtls_port
third_party mbedtls third_party/mbedtls
simulator sim_chips sim/chips
""")


def dot(*edges):
    """A graph of CMake's with these edges, each "a -> b" or "a -> b [style]"."""
    names = sorted({name for edge in edges for name in edge.split(" [")[0].split(" -> ")})
    node = {name: f"node{number}" for number, name in enumerate(names)}
    lines = ['digraph "kelmo_strip" {', 'node [', '  fontsize = "12"', '];']
    lines += [f'    "{node[name]}" [ label = "{name}", shape = octagon ];' for name in names]
    for edge in edges:
        link, _, style = edge.partition(" [")
        source, target = link.split(" -> ")
        attributes = f" [ style = {style.rstrip(']')} ]" if style else ""
        lines.append(f'    "{node[source]}" -> "{node[target]}"{attributes} // {source} -> {target}')
    return "\n".join(lines + ["}"])


GOOD = [
    "storage -> vesk",
    "toolbox -> storage",
    "toolbox -> mbedtls [dotted]",
    "mbedtls_port -> mbedtls",
    "storage_service -> storage",
    "storage_service -> power [dotted]",
    "power -> toolbox",
    "start_tables -> power",
    "toolbox -> firmware_code",
    "firmware -> firmware",
]


def problems(*edges):
    return check.problems(check.read_graph(dot(*edges)), MODULES)


def test_a_graph_that_follows_the_arrows_passes():
    assert problems(*GOOD) == []


@pytest.mark.parametrize("bad, message", [
    ("storage -> storage_service",
     "cycle: storage -> storage_service -> storage"),
    ("vesk -> toolbox [dotted]",
     "cycle: storage -> vesk -> toolbox -> storage"),
    ("mbedtls -> mbedtls_port",
     "cycle: mbedtls -> mbedtls_port -> mbedtls"),
    ("vesk -> vesk",
     "cycle: vesk -> vesk"),
])
def test_each_cycle_is_named_by_its_edges(bad, message):
    assert message in problems(*GOOD, bad)


@pytest.mark.parametrize("bad, message", [
    ("toolbox -> power",
     "toolbox (lib/toolbox) links power (applications/services/power): only the start tables "
     "link applications"),
    ("mbedtls -> vesk",
     "mbedtls (third_party/mbedtls) links vesk (lib/vesk): a third-party library calls its port"),
    ("sim_chips -> vesk",
     "sim_chips (sim/chips) links vesk (lib/vesk): the simulator links nothing of the firmware"),
    ("vesk -> sim_chips",
     "vesk (lib/vesk) links sim_chips (sim/chips): the firmware links nothing of the simulator"),
])
def test_a_link_against_the_arrows_names_the_edge_and_the_rule(bad, message):
    found = problems(*GOOD, bad)
    assert any(line.startswith(message) for line in found), found


def test_every_problem_is_reported_at_once():
    found = problems(*GOOD, "storage -> storage_service", "toolbox -> power")
    assert len([line for line in found if line.startswith("cycle: ")]) == 1
    assert len([line for line in found if " links " in line]) == 2


def test_main_fails_with_the_messages(tmp_path, capsys):
    (tmp_path / "graph.dot").write_text(dot(*GOOD, "storage -> storage_service"))
    (tmp_path / "modules.txt").write_text("firmware storage lib/storage\n"
                                          "firmware storage_service applications/services/storage\n")
    arguments = [str(tmp_path / "graph.dot"), str(tmp_path / "modules.txt")]
    assert check.main(arguments) == 1
    assert "module graph: cycle: storage -> storage_service -> storage" in capsys.readouterr().err

    (tmp_path / "graph.dot").write_text(dot("storage_service -> storage"))
    assert check.main(arguments) == 0
