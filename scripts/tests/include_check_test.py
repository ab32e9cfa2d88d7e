#!/usr/bin/python3
"""scripts/check-includes on a small library (a core, a codec and a text folder, each with its DEPS)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check-includes")
FIXTURE = os.path.join(HERE, "data", "include_check")
TEXT = "lib/src/text/Text.cpp"
# The fixture's one include against the direction: the text folder's source includes the codec's header
# (its line 2); these are its includes without it.
ALLOWED = '#include "Text.h"\n#include "Core.h"\n'


def run(changes=None):
    """The check's exit code and output lines over a copy of the fixture with `changes` (path -> text,
    None to remove) applied."""
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "tree")
        shutil.copytree(FIXTURE, tree)
        for path, text in (changes or {}).items():
            full = os.path.join(tree, path)
            if text is None:
                os.remove(full)
                continue
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as file:
                file.write(text)
        done = subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout.splitlines()


class IncludeCheck(unittest.TestCase):
    def test_the_fixture_fails_and_names_the_file_and_its_line(self):
        code, lines = run()
        self.assertEqual(code, 1)
        self.assertEqual(lines[0], f'{TEXT}:2: includes "Codec.h" (lib/src/codec), which lib/src/text/DEPS '
                                   "does not allow")
        self.assertEqual(len(lines), 2)  # the fault and the count
        self.assertIn("1 include(s) against the direction", lines[1])

    def test_what_the_table_allows_passes(self):
        for name, changes in [
            ("the include removed", {TEXT: ALLOWED}),
            ("the folder allowed", {"lib/src/text/DEPS": "..\n../codec\n"}),
            ("the one header allowed", {"lib/src/text/DEPS": "..\n../codec/Codec.h  # its interface\n"}),
        ]:
            with self.subTest(name):
                self.assertEqual(run(changes), (0, []))

    def test_each_include_against_the_direction_is_named(self):
        for name, changes, fault in [
            ("by its path from the file's folder", {TEXT: ALLOWED + '#include "../codec/Codec.h"\n'},
             f'{TEXT}:3: includes "../codec/Codec.h"'),
            ("by a path below the library's source folder", {TEXT: ALLOWED + '#include "codec/Codec.h"\n'},
             f'{TEXT}:3: includes "codec/Codec.h"'),
            ("the core including a concern", {TEXT: ALLOWED, "lib/src/Core.cpp": '#include "Text.h"\n'},
             'lib/src/Core.cpp:1: includes "Text.h" (lib/src/text), which lib/src/DEPS does not allow'),
            ("a header including another folder's", {TEXT: ALLOWED, "lib/src/codec/Codec.h": '#include "Text.h"\n'},
             'lib/src/codec/Codec.h:1: includes "Text.h"'),
            ("a folder without a table", {TEXT: ALLOWED, "lib/src/extra/Extra.cpp": '#include "Core.h"\n'},
             "lib/src/extra: holds sources below lib/src but no DEPS of its own"),
            ("a header name two folders hold", {TEXT: ALLOWED, "lib/src/text/Codec.h": "#pragma once\n"},
             "lib: Codec.h lies in lib/src/codec/Codec.h and lib/src/text/Codec.h"),
        ]:
            with self.subTest(name):
                code, lines = run(changes)
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(fault), lines[0])


if __name__ == "__main__":
    unittest.main()
