#!/usr/bin/env python3
"""Tests of scripts/check-layers on a small tree of its own."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers")

RULES = """
header c      stdio.h
header posix  unistd.h sys/*
header gtest  gtest/*
library os_core libs/os/core os/core
library vt_gp   libs/vtlibs/gp vt/gp
library vt_vwl  libs/vtlibs/vwl/core vt/vwl
library vt_uia  libs/vtlibs/uia/monolith vt/uia
library app     app vt/app
library engine  app/engine vt/engine
allow libs/os/core          c posix
allow libs/vtlibs/gp        c os_core
allow libs/vtlibs/vwl/core  vt_gp vt_uia
allow */tests               gtest
allow app                   vt_gp vt_vwl os_core
allow app/engine            vt_gp
"""


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("rules", RULES)
        self.write("libs/os/core/include/os/core/Clock.h", "#include <unistd.h>\n")
        self.write("libs/vtlibs/gp/include/vt/gp/Path.h", "#include <string>\n#include \"os/core/Clock.h\"\n")
        self.write("libs/vtlibs/gp/src/common/Path.cpp", '#include "vt/gp/Path.h"\n#include "common/Parts.h"\n')
        self.write("libs/vtlibs/gp/src/common/Parts.h", "#include <stdio.h>\n")
        self.write("libs/vtlibs/gp/tests/path_test.cpp", "#include <gtest/gtest.h>\n#include \"vt/gp/Path.h\"\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))

    def run_check(self):
        r = subprocess.run([sys.executable, CHECK, os.path.join(self.root, "rules"), self.root],
                           capture_output=True, text=True)
        problems = [line for line in r.stderr.splitlines() if not line.startswith("check-layers:")]
        return r.returncode, problems

    def test_a_tree_that_keeps_its_floors_passes(self):
        self.assertEqual(self.run_check(), (0, []))

    def test_wrong_includes_fail_with_their_file_and_line(self):
        cases = [
            # (file, text, the problem expected)
            ("libs/vtlibs/gp/src/common/Files.cpp", "#include <string>\n#include <unistd.h>\n",
             "libs/vtlibs/gp/src/common/Files.cpp:2: vt_gp may not include unistd.h (posix)"),
            ("libs/vtlibs/vwl/core/src/common/Pane.cpp", '// the pane\n#include "os/core/Clock.h"\n',
             "libs/vtlibs/vwl/core/src/common/Pane.cpp:2: vt_vwl may not include os/core/Clock.h (os_core)"),
            ("libs/os/core/src/Clock.cpp", "#include <gtest/gtest.h>\n",
             "libs/os/core/src/Clock.cpp:1: os_core may not include gtest/gtest.h (gtest)"),
            ("libs/os/core/src/Clock.cpp", "#include <X11/Xlib.h>\n",
             "libs/os/core/src/Clock.cpp:1: X11/Xlib.h is in no header group of rules"),
            # The app's lines are not its engine's.
            ("app/engine/src/common/Engine.cpp", '#include "os/core/Clock.h"\n',
             "app/engine/src/common/Engine.cpp:1: engine may not include os/core/Clock.h (os_core)"),
            ("libs/vtlibs/gp/src/common/Mix.cpp", '#include "vt/vwl/Widget.h"\n',
             "libs/vtlibs/gp/src/common/Mix.cpp:1: vt_gp may not include vt/vwl/Widget.h (vt_vwl)"),
            ("libs/vtlibs/gp/src/common/Lost.cpp", '#include "Nowhere.h"\n',
             "libs/vtlibs/gp/src/common/Lost.cpp:1: Nowhere.h is in no header group of rules"),
            ("libs/newlib/src/a.cpp", "#include <string>\n", "libs/newlib/src/a.cpp:1: belongs to no library of rules"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                self.write(path, text)
                code, problems = self.run_check()
                os.remove(os.path.join(self.root, path))
                self.assertEqual(code, 1)
                self.assertEqual(problems, [expected])

    def test_libraries_not_yet_written_check_nothing_but_may_be_named(self):
        # vt_uia has no folder yet; the widget library may already include its headers, the app too.
        self.write("libs/vtlibs/vwl/core/src/common/Pane.cpp", '#include "vt/uia/Window.h"\n#include "vt/gp/Path.h"\n')
        self.write("app/src/Main.cpp", '#include "vt/vwl/Pane.h"\n#include "vt/app/Module.h"\n')
        self.assertEqual(self.run_check(), (0, []))

    def test_a_rule_naming_nothing_known_fails(self):
        self.write("rules", RULES + "allow app vt_nothing\n")
        code, problems = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(len(problems), 1)
        self.assertIn("vt_nothing is neither a header group nor a library", problems[0])


if __name__ == "__main__":
    unittest.main()
