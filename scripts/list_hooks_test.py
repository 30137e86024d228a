#!/usr/bin/env python3
"""Runs scripts/list-hooks --check on small made-up trees: the comment above
each hook structure must name a file that installs it and say what an empty
member does, so that a comment gone stale fails the check."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "list-hooks")
_loader = importlib.machinery.SourceFileLoader("list_hooks", CHECK)
_spec = importlib.util.spec_from_loader("list_hooks", _loader)
list_hooks = importlib.util.module_from_spec(_spec)
_loader.exec_module(list_hooks)

HEADER = """#pragma once
{comment}struct FooHooks {{
  void (*bar)() = {value};
}};
FooHooks& FooCalls();
"""
INSTALLER = "#include \"engine/Foo.h\"\nvoid Install() { FooCalls().bar = [] {}; }\n"


def run_check(comment, installed=True, allowlist="", default=False):
    """The check's exit code and complaints for engine/Foo.h with that lead
    comment (lines without their "// "), installed by app/FooServices.cpp or
    by nothing, its member empty or with a default of its own."""
    files = {
        "engine/Foo.h": HEADER.format(comment="".join(f"// {line}\n" for line in comment),
                                      value="[] {}" if default else "nullptr"),
        "app/Other.cpp": "void Other() {}\n",
    }
    if installed:
        files["app/FooServices.cpp"] = INSTALLER
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "scripts"))
        with open(os.path.join(root, "scripts", "hooks-allowlist.txt"), "w") as f:
            f.write(allowlist)
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            code = list_hooks.main(["--check", "--summary", root])
        return code, err.getvalue()


TEST_SEAM = "FooHooks.bar test seam: tests count the calls (empty: nothing)\n"
UNWIRED = "FooHooks.bar unwired: needs the forms (empty: nothing)\n"
HERE = "FooHooks.bar to be made direct: only its default installs it\n"


class LeadCommentTest(unittest.TestCase):
    def test_the_comment_must_name_an_installer_and_what_an_empty_member_does(self):
        cases = [
            # (what the case shows, comment, installed, allow-list, complaint or None);
            # the member has a default in its header where the allow-list is HERE.
            ("names its installer and what empty does",
             ["app/FooServices.cpp installs it. Empty: nothing."], True, "", None),
            ("the empty behaviour may read as null or unset",
             ["app/FooServices.cpp installs it; null does nothing."], True, "", None),
            ("names a file that exists but installs nothing",
             ["app/Other.cpp installs it. Empty: nothing."], True, "",
             "names none of the files that install it: app/FooServices.cpp"),
            ("names a file that is gone beside the installer",
             ["app/FooServices.cpp installs it, as app/Gone.cpp did. Empty: nothing."], True, "",
             "names app/Gone.cpp, which does not exist"),
            ("has no comment at all", [], True, "", "no comment above the structure"),
            ("says nothing of an empty member", ["app/FooServices.cpp installs it."], True, "",
             "does not say what an empty member does"),
            ("a comment split over lines still names its installer",
             ["What the engine asks above it.", "app/FooServices.cpp installs it.",
              "Empty: nothing."], True, "", None),
            ("test seams only, and says so",
             ["Tests only: they count the calls. Empty: nothing."], False, TEST_SEAM, None),
            ("test seams only, but says installed nowhere",
             ["Installed nowhere yet. Empty: nothing."], False, TEST_SEAM, "\"tests only\""),
            ("unwired, and says installed nowhere",
             ["Installed nowhere yet: it needs the forms. Empty: nothing."], False, UNWIRED,
             None),
            ("unwired, but claims tests only",
             ["Tests only. Empty: nothing."], False, UNWIRED, "\"installed nowhere\""),
            ("only its default installs it, and it names its header",
             ["The default in engine/Foo.h does nothing."], False, HERE, None),
            ("only its default installs it, and it names no file",
             ["The default does nothing."], False, HERE, "\"installed nowhere\""),
        ]
        for what, comment, installed, allowlist, complaint in cases:
            with self.subTest(what):
                code, err = run_check(comment, installed, allowlist, default=allowlist == HERE)
                if complaint is None:
                    self.assertEqual(code, 0, err)
                else:
                    self.assertEqual(code, 1, err)
                    self.assertIn(complaint, err)


SERVICES_HEADER = """#pragma once
// {comment}
struct {name} {{
  void (*bar)() = nullptr;
  bool busy = false;
}};
{name}& CurrentFoo();
"""


def run_named(name, installer):
    """The check's exit code, complaints and listing for engine/Foo.h holding
    the structure of that name, filled by app/FooFill.cpp with that text."""
    files = {
        "engine/Foo.h": SERVICES_HEADER.format(
            name=name, comment="app/FooFill.cpp fills it. Empty: nothing."),
        "app/FooFill.cpp": installer.replace("NAME", name),
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "scripts"))
        open(os.path.join(root, "scripts", "hooks-allowlist.txt"), "w").close()
        err, out = io.StringIO(), io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(out):
            code = list_hooks.main(["--check", root])
        return code, err.getvalue(), out.getvalue()


BY_PARAMETER = "#include \"engine/Foo.h\"\nvoid FillFoo(NAME& services) { services.bar = [] {}; }\n"
BY_ACCESSOR = "#include \"engine/Foo.h\"\nvoid FillFoo() { CurrentFoo().bar = [] {}; }\n"
NOTHING = "#include \"engine/Foo.h\"\nvoid FillFoo() {}\n"


class OtherNamesTest(unittest.TestCase):
    def test_structures_of_calls_by_other_names_are_checked_too(self):
        cases = [
            # (what the case shows, structure name, installer text, complaint or None)
            ("a services table filled through a parameter", "FooServices", BY_PARAMETER, None),
            ("a services table filled through its accessor", "FooServicesTable", BY_ACCESSOR,
             None),
            ("a hook set filled through a parameter", "FooHookSet", BY_PARAMETER, None),
            ("a hook table that nothing fills", "FooHookTable", NOTHING,
             "FooHookTable.bar: installed nowhere outside tests"),
            ("a services table that nothing fills", "FooServices", NOTHING,
             "FooServices.bar: installed nowhere outside tests"),
            ("an older structure of calls read by its own name", "LowMemoryStages",
             BY_PARAMETER, None),
            ("an older structure of calls that nothing fills", "LowMemoryStages", NOTHING,
             "LowMemoryStages.bar: installed nowhere outside tests"),
        ]
        for what, name, installer, complaint in cases:
            with self.subTest(what):
                code, err, out = run_named(name, installer)
                self.assertIn(name + "  engine/Foo.h", out)
                # The flag beside the calls is state, not a member to install.
                self.assertNotIn("busy", out + err)
                if complaint is None:
                    self.assertEqual(code, 0, err)
                    self.assertIn("bar: app/FooFill.cpp", out)
                else:
                    self.assertEqual(code, 1, err)
                    self.assertIn(complaint, err)


if __name__ == "__main__":
    unittest.main()
