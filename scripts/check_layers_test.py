#!/usr/bin/env python3
"""Runs scripts/check-layers on small made-up trees."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers")
_loader = importlib.machinery.SourceFileLoader("check_layers", CHECK)
_spec = importlib.util.spec_from_loader("check_layers", _loader)
check_layers = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_layers)


def run_check(files, allowlist=None, circles_allowlist=None):
    """files: {path: [included headers]}. Returns (exit code, stderr)."""
    with tempfile.TemporaryDirectory() as root:
        for path, includes in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write("".join(f'#include "{h}"\n' for h in includes))
        if allowlist is not None:
            os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
            with open(os.path.join(root, "scripts", "layer-allowlist.txt"), "w") as f:
                f.write(allowlist)
        if circles_allowlist is not None:
            os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
            with open(os.path.join(root, "scripts", "engine-circles-allowlist.txt"), "w") as f:
                f.write(circles_allowlist)
        err = io.StringIO()
        argv = sys.argv
        sys.argv = [CHECK, root]
        try:
            with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                code = check_layers.main()
        finally:
            sys.argv = argv
        return code, err.getvalue()


class CheckLayersTest(unittest.TestCase):
    def test_each_include_is_judged_by_the_layers_of_both_ends(self):
        cases = [
            # (includer, included, passes)
            ("shell/Scheduler.cpp", "platform/Memory.h", True),
            ("platform/Memory.cpp", "shell/Scheduler.h", False),
            ("engine/data/DataFile.cpp", "engine/index/btree/BTree.h", True),
            ("engine/index/btree/BTree.cpp", "engine/data/DataFile.h", True),
            ("shell/Scheduler.cpp", "engine/data/DataFile.h", False),
            ("framework/system/VFile.cpp", "framework/core/VString.h", True),
            ("framework/core/VString.cpp", "framework/system/VFile.h", True),
            ("platform/ui/Windows.cpp", "platform/Memory.h", True),
            ("platform/Events.cpp", "platform/ui/Windows.h", False),
            ("shell/ProcessTable.cpp", "shell/ui/Q7MenuBar.h", False),
            ("shell/ui/WindowList.cpp", "platform/ui/Windows.h", True),
            ("engine/structure/MenuBarLoading.cpp", "shell/ui/DatabaseMenuBars.h", False),
            ("framework/system/VSystem.h", "platform/ui/Windows.h", False),
            ("app/ServerSession.cpp", "shell/ui/ShellWindowServices.h", True),
            ("language/Parser.cpp", "engine/data/DataFile.h", True),
            ("engine/data/DataFile.cpp", "language/Parser.h", False),
            ("language/Parser.cpp", "app/ServerStartup.h", False),
            ("app/ServerStartup.cpp", "language/Parser.h", True),
            ("language/core/Expressions.cpp", "server/clients/ClientProcess.h", False),
            ("server/clients/ClientProcess.cpp", "language/core/Expressions.h", True),
            ("language/core/MethodCalls.cpp", "debugger/LineBreaks.h", True),
            ("debugger/LineBreaks.cpp", "language/core/MethodCalls.h", False),
            ("debugger/LineBreaks.cpp", "shell/ProcessTable.h", True),
            ("engine/data/DataFile.cpp", "debugger/LineBreaks.h", False),
            ("language/core/Expressions.cpp", "plugins/Host.h", False),
            ("client/cli/CliVerbs.cpp", "server/clients/ClientProcess.h", True),
            ("tools/q7rez.cpp", "platform/Resources.h", True),
            ("bench/index_bench.cpp", "app/ServerStartup.h", True),
            ("app/ServerStartup.cpp", "bench/BenchSupport.h", False),
            ("engine/data/DataFile_test.cpp", "shell/Scheduler.h", True),
            ("shell/Scheduler_test.cpp", "engine/data/DataFile.h", False),
            ("platform/Memory.cpp", "gtest/gtest.h", True),  # not one of ours
        ]
        for source, header, passes in cases:
            with self.subTest(source=source, header=header):
                files = {source: [header]}
                # Our headers exist, as they would in the tree.
                if not header.startswith("gtest/"):
                    files.setdefault(header, [])
                code, err = run_check(files)
                self.assertEqual(code == 0, passes, err)
                if not passes:
                    self.assertIn(f"{source}:1: includes {header}", err)

    def test_the_allow_list_admits_its_lines_and_no_stale_ones(self):
        files = {"platform/Memory.cpp": ["platform/Log.h", "shell/Scheduler.h"],
                 "shell/Scheduler.h": []}
        code, err = run_check(files, "# comment\nplatform/Memory.cpp -> shell/Scheduler.h\n")
        self.assertEqual(code, 0, err)

        code, err = run_check(files, "platform/Memory.cpp -> shell/Scheduler.h\n"
                                     "platform/Memory.cpp -> shell/Gone.h\n")
        self.assertNotEqual(code, 0)
        self.assertIn("platform/Memory.cpp -> shell/Gone.h is no longer a violation", err)

        code, err = run_check(files, "platform/Log.cpp -> shell/Scheduler.h\n")
        self.assertNotEqual(code, 0, "a line names one file, not its folder")
        self.assertIn("platform/Memory.cpp:2: includes shell/Scheduler.h", err)


    def test_files_of_one_engine_folder_include_each_other_one_way_only(self):
        cache = "engine/data/cache/"
        cases = [
            # (files, the circle reported or None)
            ({cache + "Flush.cpp": [cache + "Flush.h", cache + "Journal.h"],
              cache + "Flush.h": [], cache + "Journal.h": []}, None),
            # A header including the other's header closes the circle as well.
            ({cache + "Flush.cpp": [cache + "Journal.h"], cache + "Flush.h": [],
              cache + "Journal.cpp": [cache + "Journal.h"],
              cache + "Journal.h": [cache + "Flush.h"]},
             "engine/data/cache/Flush engine/data/cache/Journal"),
            ({cache + "A.cpp": [cache + "B.h"], cache + "B.h": [cache + "C.h"],
              cache + "C.cpp": [cache + "A.h"], cache + "A.h": [], cache + "C.h": [],
              cache + "D.cpp": [cache + "A.h"]},
             "engine/data/cache/A engine/data/cache/B engine/data/cache/C"),
            # Another folder's files are judged by the layers, not here.
            ({"engine/data/DataFile.cpp": [cache + "Flush.h"], cache + "Flush.h": [],
              cache + "Flush.cpp": ["engine/data/DataFile.h"], "engine/data/DataFile.h": []},
             None),
            # Outside engine/ nothing is counted.
            ({"shell/A.cpp": ["shell/B.h"], "shell/B.cpp": ["shell/A.h"],
              "shell/A.h": [], "shell/B.h": []}, None),
        ]
        for files, circle in cases:
            with self.subTest(files=sorted(files)):
                code, err = run_check(files)
                self.assertEqual(code == 0, circle is None, err)
                if circle:
                    self.assertIn("engine circle: " + circle, err)

    def test_the_circle_allow_list_names_whole_circles_and_no_stale_ones(self):
        cache = "engine/data/cache/"
        files = {cache + "A.cpp": [cache + "B.h"], cache + "B.cpp": [cache + "A.h"],
                 cache + "A.h": [], cache + "B.h": []}
        code, err = run_check(files, circles_allowlist="# comment\n"
                              "engine/data/cache/B engine/data/cache/A\n")
        self.assertEqual(code, 0, err)

        code, err = run_check(files, circles_allowlist="engine/data/cache/A engine/data/cache/B\n"
                              "engine/data/cache/A engine/data/cache/Gone\n")
        self.assertNotEqual(code, 0)
        self.assertIn(":2: engine/data/cache/A engine/data/cache/Gone is no longer a circle", err)

        grown = dict(files)
        grown[cache + "B.cpp"] = [cache + "A.h", cache + "C.h"]
        grown[cache + "C.cpp"] = [cache + "A.h"]
        grown[cache + "C.h"] = []
        code, err = run_check(grown, circles_allowlist="engine/data/cache/A engine/data/cache/B\n")
        self.assertNotEqual(code, 0, "a line names the whole circle as it is")
        self.assertIn("engine circle: engine/data/cache/A engine/data/cache/B engine/data/cache/C",
                      err)


if __name__ == "__main__":
    unittest.main()
