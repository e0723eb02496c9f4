#!/usr/bin/env python3
"""Checks one layer rule over the sources against the allow-list of today's offenders.

usage: check_layers.py RULE SOURCE_DIR ALLOWLIST

RULE is one of:
  view-includes-form  no file under src/display or src/components includes a form header
  both-forms          only files under src/app include both form headers
  members             a .cpp defines members only of the class it is named after
  figures             prints the figures the move out of the forms is measured by
  qtest-in-gtest      no GoogleTest test uses QTest's checks (QVERIFY, QCOMPARE, QTRY_*...):
                      they report to QTest's own runner, so a failing one passes silently

A rule fails on an offence the allow-list does not name, and on an allow-listed entry
that no longer offends, so the list only ever shrinks. The figures fail above their
maximum, and below it until the maximum is lowered to the new figure.
"""
import re
import sys
from pathlib import Path

FORM_HEADERS = ("TfrmMain.h", "TfrmConfiguration.h")
VIEW_FOLDERS = ("src/display/", "src/components/")
BOTH_FORMS_FOLDER = "src/app/"
FORM_FOLDERS = ("src/app/", "src/dialog/")
# The libraries that hold the forms: the main window's and the Configuration dialog's.
FORM_LIBRARIES = {"orvane_app", "orvane_dialog"}
SOURCE_SUFFIXES = (".cpp", ".h")

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](?:[^">]*/)?([^/">]+)[">]')
NAMESPACE = re.compile(r"\bnamespace\s+(\w+(?:::\w+)*)\s*\{")
# An out-of-line definition after formatting starts at column 0: an optional return
# type free of '=' and '(' (so no initialiser or call), then Qualifier::name(.
MEMBER = re.compile(
    r"^(?![\s#/}])(?:[^=(;{}]*?[\s*&>])?"
    r"((?:\w+(?:<[^<>()]*>)?::)+)"
    r"(~?\w+|operator\s*(?:\(\)|[^\s(]+))\s*\(")
STRING = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')


def sources(root, folder="src", suffixes=SOURCE_SUFFIXES):
    base = root / folder
    if not base.is_dir():
        return []
    return sorted(p for p in base.rglob("*") if p.is_file() and p.suffix in suffixes)


def rel(root, path):
    return path.relative_to(root).as_posix()


def included(path):
    names = []
    for line in path.read_text(errors="replace").splitlines():
        if m := INCLUDE.match(line):
            names.append(m[1])
    return names


def view_includes_form(root):
    found = set()
    for path in sources(root):
        name = rel(root, path)
        if name.startswith(VIEW_FOLDERS) and set(FORM_HEADERS) & set(included(path)):
            found.add(name)
    return found


def both_forms(root):
    found = set()
    for path in sources(root):
        name = rel(root, path)
        if not name.startswith(BOTH_FORMS_FOLDER) and set(FORM_HEADERS) <= set(included(path)):
            found.add(name)
    return found


def namespaces(root):
    names = {"std", "Qt"}
    for path in sources(root):
        for m in NAMESPACE.finditer(path.read_text(errors="replace")):
            names.update(m[1].split("::"))
    return names


def code_of(line):
    """The line without string literals and a trailing // comment, for counting braces."""
    line = STRING.sub('""', line)
    return line.split("//", 1)[0]


def defined_classes(path, known_namespaces):
    """The classes whose members the file defines out of line, outside anonymous namespaces."""
    classes = set()
    depth, anonymous = 0, []  # brace depth, and the depths at which anonymous namespaces open
    in_comment = False
    for line in path.read_text(errors="replace").splitlines():
        if in_comment:
            if "*/" not in line:
                continue
            line, in_comment = line.split("*/", 1)[1], False
        code = code_of(line)
        if "/*" in code and "*/" not in code.split("/*", 1)[1]:
            code, in_comment = code.split("/*", 1)[0], True
        if not anonymous and (m := MEMBER.match(line)):
            chain = [re.sub(r"<.*", "", part) for part in m[1].split("::") if part]
            while chain and chain[0] in known_namespaces:
                chain.pop(0)
            if chain:
                classes.add(chain[0])
        if re.match(r"^\s*namespace\s*\{", code):
            anonymous.append(depth)
        depth += code.count("{") - code.count("}")
        while anonymous and depth <= anonymous[-1]:
            anonymous.pop()
    return classes


def members(root):
    found = set()
    known = namespaces(root)
    for path in sources(root, suffixes=(".cpp",)):
        # The components' classes carry a T before the name their files have.
        for cls in defined_classes(path, known) - {path.stem, "T" + path.stem}:
            found.add(f"{rel(root, path)}: {cls}")
    return found


def figures(root):
    """The three figures of the move, each with the words that say what it counts."""
    known = namespaces(root)
    member_files = 0
    for path in sources(root, suffixes=(".cpp",)):
        if any(c.startswith("Tfrm") and c != path.stem for c in defined_classes(path, known)):
            member_files += 1
    include_lines = 0
    for path in sources(root):
        if rel(root, path).startswith(FORM_FOLDERS):
            continue
        include_lines += sum(1 for h in included(path) if h.startswith("Tfrm") and Path(h).stem != path.stem)
    return {
        "form-member-files": (member_files, "files defining members of a form (Tfrm*) not named after it"),
        "form-include-lines": (include_lines,
                               "lines in src/ outside src/app and src/dialog including a Tfrm*.h not their own"),
        "form-test-executables": (len(form_tests(root)),
                                  "test executables linking a form library (orvane_app, orvane_dialog), directly or through a test library"),
    }


CMAKE_CALL = re.compile(r"\b(orvane_test|add_executable|add_library|target_link_libraries)\s*\(([^()]*)\)", re.S)
KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "STATIC", "SHARED", "GUI", "NAME", "SOURCES", "LIBS", "PLATFORM"}


def form_tests(root):
    """The orvane_test executables under tests/ that reach a form library through their links."""
    links, tests = {}, set()
    fixtures = root / "tests" / "targets" / "fixtures"  # this checker's own, not the tree's
    for cmake in sorted((root / "tests").rglob("CMakeLists.txt")) if (root / "tests").is_dir() else []:
        if fixtures in cmake.parents:
            continue
        text = re.sub(r"#[^\n]*", "", cmake.read_text())
        for call, args in CMAKE_CALL.findall(text):
            words = args.split()
            if call == "orvane_test":
                name = words[words.index("NAME") + 1]
                tests.add(name)
                libs = words[words.index("LIBS") + 1:] if "LIBS" in words else []
                links.setdefault(name, set()).update(w for w in libs if w not in KEYWORDS)
            elif call == "target_link_libraries" and words:
                links.setdefault(words[0], set()).update(w for w in words[1:] if w not in KEYWORDS)
    reaching = set()
    for test in tests:
        seen, todo = set(), [test]
        while todo:
            for nxt in links.get(todo.pop(), ()):
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        if FORM_LIBRARIES & seen:
            reaching.add(test)
    return reaching


QTEST_CHECK = re.compile(r"\b(?:QVERIFY\w*|QCOMPARE\w*|QTRY_\w+|QFAIL|QSKIP|QEXPECT_FAIL)\s*\(")


def qtest_in_gtest(root):
    """The test sources that include GoogleTest and use one of QTest's checks in code."""
    found = set()
    fixtures = root / "tests" / "targets" / "fixtures"  # this checker's own, not the tree's
    for path in sources(root, "tests"):
        if fixtures in path.parents or "gtest.h" not in included(path):
            continue
        if any(QTEST_CHECK.search(code_of(line)) for line in path.read_text(errors="replace").splitlines()):
            found.add(rel(root, path))
    return found


RULES = {
    "view-includes-form": view_includes_form,
    "both-forms": both_forms,
    "members": members,
    "qtest-in-gtest": qtest_in_gtest,
}


def read_allowlist(path):
    """{rule: set of entries}; an entry is what follows 'rule: ' on its line."""
    allowed = {}
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        rule, sep, entry = line.partition(": ")
        if not sep or not entry.strip():
            raise SystemExit(f"{path}:{number}: expected 'rule: entry', got {line!r}")
        allowed.setdefault(rule.strip(), set()).add(entry.strip())
    return allowed


def check(rule, root, allowed):
    """The faults of one rule as lines of text; an empty list passes."""
    entries = allowed.get(rule, set())
    if rule == "figures":
        faults = []
        limits = {}
        for entry in entries:
            name, _, value = entry.partition(": ")
            limits[name] = int(value)
        for name, (value, words) in figures(root).items():
            print(f"{name}: {value} ({words})")
            if name not in limits:
                faults.append(f"figures: {name} has no maximum in the allow-list; add 'figures: {name}: {value}'")
            elif value > limits[name]:
                faults.append(f"figures: {name} is {value}, above its maximum {limits[name]}")
            elif value < limits[name]:
                faults.append(f"figures: {name} fell to {value}; lower its maximum from {limits[name]} to {value}")
        return faults
    found = RULES[rule](root)
    faults = [f"{rule}: {e}: new offence, not on the allow-list" for e in sorted(found - entries)]
    faults += [f"{rule}: {e}: no longer offends; remove it from the allow-list" for e in sorted(entries - found)]
    return faults


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in (*RULES, "figures"):
        print(__doc__)
        return 2
    rule, root, allowlist = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
    faults = check(rule, root, read_allowlist(allowlist))
    for fault in faults:
        print(fault)
    print(f"{rule}: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
