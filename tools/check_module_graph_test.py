"""The module graph check, on small graphs in the form that `cmake --graphviz` writes."""

import pytest

import check_module_graph as check

MODULE_LINES = """
firmware vesk lib/vesk
firmware storage lib/storage
firmware toolbox lib/toolbox
firmware storage_service applications/services/storage
firmware power applications/services/power
firmware start_tables targets/q17/start_tables
firmware mbedtls_port targets/q17/mbedtls_port
firmware vesk_hal targets/q17/vesk_hal
third_party mbedtls third_party/mbedtls
simulator sim_chips sim/chips
"""
MODULES = check.read_modules(MODULE_LINES)


def shape(name):
    """The simulator's modules are object libraries, the rest static ones."""
    return "hexagon" if name.startswith("sim_") else "octagon"


def dot(*edges):
    """A graph of CMake's with these edges, each "a -> b" or "a -> b [style]"."""
    names = sorted({name for edge in edges for name in edge.split(" [")[0].split(" -> ")})
    node = {name: f"node{number}" for number, name in enumerate(names)}
    lines = ['digraph "kelmo_strip" {', 'node [', '  fontsize = "12"', '];']
    lines += [f'    "{node[name]}" [ label = "{name}", shape = {shape(name)} ];' for name in names]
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


def checkout(root, files):
    """A checkout with these files, and a CMakeLists.txt in the folder of each module."""
    for _, _, folder in (line.split() for line in MODULE_LINES.strip().splitlines()):
        (root / folder).mkdir(parents=True, exist_ok=True)
        (root / folder / "CMakeLists.txt").write_text("")
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    return root


SOURCES = {
    "lib/vesk/vesk.h": "#pragma once\n",
    "lib/storage/storage.h": '#pragma once\n#include "lib/vesk/vesk.h"\n#include <cstdint>\n',
    "lib/storage/storage.cpp": '#include "lib/storage/storage.h"\n#include "lib/storage/path.h"\n',
    "lib/storage/path.h": "#pragma once\n",
    "lib/toolbox/toolbox.h": "#pragma once\n",
    "lib/toolbox/toolbox.cpp": '#include "lib/storage/storage.h"\n#include "mbedtls/sha256.h"\n',
    "applications/services/power/power.h": '#pragma once\n#include "platform/pins.h"\n',
    "applications/services/power/power.cpp": '#include "power.h"\n#include "generated.pb.h"\n',
    "applications/services/storage/storage_service.cpp":
        '#include "applications/services/power/power.h"\n#include "lib/vesk/vesk.h"\n',
    "applications/services/storage/storage_service_test.cpp":
        '#include "lib/toolbox/toolbox.h"\n#include "lib/storage/storage.h"\n',
    "applications/services/storage/cli/cli.cpp": '#include "applications/services/power/power.h"\n',
    "applications/services/storage/cli/CMakeLists.txt": "",
    "targets/q17/start_tables/services.cpp": '#include "applications/services/power/power.h"\n',
    "targets/q17/vesk_hal/gpio.h": "#pragma once\n",
    "targets/q17/mbedtls_port/port.cpp": '#include "vesk_hal/gpio.h"\n',
    "third_party/mbedtls/config.h": "#pragma once\n",
    "platform/pins.h": "#pragma once\n",
    "sim/chips/led.cpp": '#include "platform/pins.h"\n',
    "sim/chips/led.h": "#pragma once\n",
    "applications/services/power/power_test.cpp": '#include "sim/chips/led.h"\n',
}

#: storage_service reaches vesk through storage, which links it PUBLIC, and power, which it links
#: privately; its test links toolbox of its own. The test of power reaches the models that the
#: board holds. The folder cli/ belongs to no module here.
INCLUDES_LINKED = GOOD + ["storage_service_test -> toolbox [dotted]", "mbedtls_port -> vesk_hal",
                          "storage_service_test -> storage_service [dotted]",
                          "power_test -> test_support [dotted]", "test_support -> board",
                          "board -> sim_chips [dotted]"]


def include_problems(root, *edges):
    return check.problems(check.read_graph(dot(*edges)), MODULES, str(root))


def test_includes_of_linked_modules_and_of_no_module_pass(tmp_path):
    assert include_problems(checkout(tmp_path, SOURCES), *INCLUDES_LINKED) == []


@pytest.mark.parametrize("path, text, message", [
    ("lib/toolbox/toolbox.cpp", '#include "applications/services/power/power.h"\n',
     'lib/toolbox/toolbox.cpp includes "applications/services/power/power.h" of power '
     "(applications/services/power), which toolbox does not link"),
    # storage_service reaches toolbox through power, but not what toolbox links privately.
    ("applications/services/storage/storage.h", '#include "third_party/mbedtls/config.h"\n',
     'applications/services/storage/storage.h includes "third_party/mbedtls/config.h" of mbedtls '
     "(third_party/mbedtls), which storage_service does not link"),
    ("lib/storage/storage_test.cpp", '#include "lib/toolbox/toolbox.h"\n',
     'lib/storage/storage_test.cpp includes "lib/toolbox/toolbox.h" of toolbox (lib/toolbox), '
     "which storage_test does not link"),
    ("sim/chips/led.h", '#include "targets/q17/vesk_hal/gpio.h"\n',
     'sim/chips/led.h includes "targets/q17/vesk_hal/gpio.h" of vesk_hal (targets/q17/vesk_hal), '
     "which sim_chips does not link"),
    ("applications/services/power/power.cpp", '#include "sim/chips/led.h"\n',
     'applications/services/power/power.cpp includes "sim/chips/led.h" of sim_chips (sim/chips), '
     "which power does not link"),
    # toolbox may include it, but the storage service's test, which includes toolbox.h, may not.
    ("lib/toolbox/toolbox.h", '#include "third_party/mbedtls/config.h"\n',
     'lib/toolbox/toolbox.h, which storage_service includes, includes '
     '"third_party/mbedtls/config.h" of mbedtls (third_party/mbedtls), which toolbox links only '
     "privately: name mbedtls under DEPENDS"),
])
def test_an_include_of_a_module_not_linked_names_the_file_the_header_and_the_module(
        tmp_path, path, text, message):
    found = include_problems(checkout(tmp_path, dict(SOURCES, **{path: text})), *INCLUDES_LINKED)
    assert len(found) == 1 and found[0].startswith(message), found


def test_main_fails_with_the_messages(tmp_path, capsys):
    (tmp_path / "graph.dot").write_text(dot(*GOOD, "storage -> storage_service"))
    (tmp_path / "modules.txt").write_text("firmware storage lib/storage\n"
                                          "firmware storage_service applications/services/storage\n")
    arguments = [str(tmp_path / "graph.dot"), str(tmp_path / "modules.txt"), str(tmp_path)]
    assert check.main(arguments) == 1
    assert "module graph: cycle: storage -> storage_service -> storage" in capsys.readouterr().err

    (tmp_path / "graph.dot").write_text(dot("storage_service -> storage"))
    assert check.main(arguments) == 0

    (tmp_path / "lib/storage").mkdir(parents=True)
    (tmp_path / "lib/storage/storage.h").write_text(
        '#include "applications/services/storage/storage.h"\n')
    (tmp_path / "applications/services/storage").mkdir(parents=True)
    (tmp_path / "applications/services/storage/storage.h").write_text("#pragma once\n")
    assert check.main(arguments) == 1
    assert ('module graph: lib/storage/storage.h includes '
            '"applications/services/storage/storage.h" of storage_service') in capsys.readouterr().err
