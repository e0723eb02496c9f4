#!/usr/bin/env python3
"""The layer checkers over small fixtures with known offences, so a pattern that
finds nothing, or finds too much, fails here rather than passing on the real tree.

usage: test_checkers.py
"""
import io
import sys
import tempfile
import unittest
from contextlib import redirect_stdout
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_layers  # noqa: E402
import check_target_graph  # noqa: E402

TREE = HERE / "fixtures" / "tree"


def quiet(function, *args):
    with redirect_stdout(io.StringIO()) as out:
        result = function(*args)
    return result, out.getvalue()


class SourceRules(unittest.TestCase):
    # Each rule's offences in the fixture tree, exactly: the tree also holds the
    # cases each rule must let pass (src/app including both forms, a form's own
    # header, nested classes, namespaced free functions, anonymous helpers, comments).
    EXPECTED = {
        "view-includes-form": {"src/display/View.cpp"},
        "both-forms": {"src/protocol/Both.cpp"},
        "members": {"src/protocol/Commands.cpp: TfrmMain", "src/settings/Widget.cpp: Gadget"},
        "qtest-in-gtest": {"tests/WaitTest.cpp"},
    }

    def test_each_rule_finds_exactly_the_fixture_offences(self):
        for rule, expected in self.EXPECTED.items():
            with self.subTest(rule=rule):
                self.assertEqual(check_layers.RULES[rule](TREE), expected)

    def test_allow_list_passes_its_entries_and_fails_new_and_stale_ones(self):
        for rule, expected in self.EXPECTED.items():
            with self.subTest(rule=rule):
                self.assertEqual(check_layers.check(rule, TREE, {rule: set(expected)}), [])
                listed = set(expected) - {min(expected)} | {"src/gone.cpp"}
                faults = check_layers.check(rule, TREE, {rule: listed})
                self.assertEqual(len(faults), 2, faults)
                self.assertIn(f"{min(expected)}: new offence", faults[0])
                self.assertIn("src/gone.cpp: no longer offends", faults[1])

    def test_figures_are_printed_and_held_to_their_maximum_both_ways(self):
        exact = {"figures": {"form-member-files: 1", "form-include-lines: 3", "form-test-executables: 2"}}
        faults, out = quiet(check_layers.check, "figures", TREE, exact)
        self.assertEqual(faults, [])
        for line in ("form-member-files: 1 (", "form-include-lines: 3 (", "form-test-executables: 2 ("):
            self.assertIn(line, out)
        loose = {"figures": {"form-member-files: 2", "form-include-lines: 2", "form-test-executables: 2"}}
        faults, _ = quiet(check_layers.check, "figures", TREE, loose)
        self.assertEqual(len(faults), 2, faults)
        self.assertIn("form-member-files fell to 1", faults[0] + faults[1])
        self.assertIn("form-include-lines is 3, above its maximum 2", faults[0] + faults[1])
        faults, _ = quiet(check_layers.check, "figures", TREE, {})
        self.assertEqual(len(faults), 3, faults)

    def test_allow_list_reads_comments_and_rejects_a_line_without_an_entry(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "list.txt"
            path.write_text("# heading\n\nmembers: src/A.cpp: B  # why\nfigures: x: 3\n")
            self.assertEqual(check_layers.read_allowlist(path), {"members": {"src/A.cpp: B"}, "figures": {"x: 3"}})
            path.write_text("members src/A.cpp\n")
            with self.assertRaises(SystemExit):
                check_layers.read_allowlist(path)


class CoreLibraries(unittest.TestCase):
    # core_ok reaches Qt Network, Qt Core, Qt's own Platform target and the moc tool;
    # core_bad reaches Qt Gui through another library; core_listed reaches Qt Charts
    # and is on the allow-list; core_future is not a target yet.
    def setUp(self):
        self.graph, self.executables = check_target_graph.read_graph(HERE / "fixtures" / "targets.dot")
        self.saved = check_target_graph.CORE_TARGETS
        check_target_graph.CORE_TARGETS = [
            ("core_ok", True), ("core_bad", True), ("core_listed", True), ("core_future", False)]

    def tearDown(self):
        check_target_graph.CORE_TARGETS = self.saved

    def test_only_modules_beyond_core_and_network_offend(self):
        faults = check_target_graph.core_faults(self.graph, self.executables, {"core_listed: Qt6::Charts"})
        self.assertEqual(faults, ["core library core_bad links Qt6::Gui: core_bad -> helper -> Qt6::Gui"])

    def test_a_module_a_library_may_reach_is_allowed_for_that_library_alone(self):
        check_target_graph.CORE_TARGETS = [("core_bad", True, ("Qt6::Gui",)), ("core_listed", True)]
        faults = check_target_graph.core_faults(self.graph, self.executables, set())
        self.assertEqual(faults, ["core library core_listed links Qt6::Charts: core_listed -> Qt6::Charts"])

    def test_a_listed_library_that_no_longer_offends_and_a_missing_one_fail(self):
        allowed = {"core_listed: Qt6::Charts", "core_ok: Qt6::Gui", "core_bad: Qt6::Gui"}
        faults = check_target_graph.core_faults(self.graph, self.executables, allowed)
        self.assertEqual(faults, ["core-qt: core_ok: Qt6::Gui: no longer offends; remove it from the allow-list"])
        check_target_graph.CORE_TARGETS.append(("core_gone", True))
        faults = check_target_graph.core_faults(self.graph, self.executables, allowed)
        self.assertIn("core library core_gone is not a target any more; update the table", faults)


if __name__ == "__main__":
    unittest.main()
