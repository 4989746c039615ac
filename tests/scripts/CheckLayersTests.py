#!/usr/bin/env python3
"""scripts/check-layers against a copy of the tree with one fault planted in it: it fails and names
the file at fault, and it passes the copy as it is."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(SOURCE, "scripts", "check-layers")
FOLDERS = ("CMakeLists.txt", "files", "device", "sim", "ui", "editors", "routing", "settings", "app", "tests")


def append_line(path, line):
    def plant(root):
        full = os.path.join(root, path)
        assert os.path.isfile(full), path
        with open(full, "a", encoding="utf-8") as f:
            f.write("\n" + line + "\n")
    return plant


def new_file(path, text):
    def plant(root):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)
    return plant


def name_missing_rule_unit(root):
    path = os.path.join(root, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r"(pellion_rules\(\s*pellion_editors_rules\s+editors\s+UNITS)", r"\1 NowhereToBeFound", text)
    assert count == 1
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# (what is planted, the planting, what the check names)
CASES = [
    ("a GUI module in a GUI-free unit's header",
     append_line("editors/MapperValidator.h", "#include <juce_gui_basics/juce_gui_basics.h>"), "editors/MapperValidator.h"),
    ("a GUI module in a GUI-free unit's source",
     append_line("app/WebAnswerParsers.cpp", "#include <juce_graphics/juce_graphics.h>"), "app/WebAnswerParsers.cpp"),
    ("a GUI unit of its own folder in a GUI-free unit",
     append_line("settings/PresetName.cpp", '#include "settings/Presets.h"'), "settings/PresetName.cpp"),
    ("a GUI unit of a folder below in a GUI-free unit",
     append_line("routing/DefaultRouting.h", '#include "ui/PanelStyle.h"'), "routing/DefaultRouting.h"),
    ("a GUI unit in a test of the headless program",
     new_file("tests/editors/rules/PlantedTests.cpp", '#include "editors/Mapper.h"\n'), "tests/editors/rules/PlantedTests.cpp"),
    ("a GUI module in the device folder",
     append_line("device/DeviceTypes.h", "#include <juce_gui_basics/juce_gui_basics.h>"), "device/DeviceTypes.h"),
    ("a GUI-free unit named in CMakeLists.txt that does not exist",
     name_missing_rule_unit, "editors/NowhereToBeFound"),
]


class CheckLayers(unittest.TestCase):
    def copy_of_the_tree(self):
        root = tempfile.mkdtemp(prefix="check-layers-")
        self.addCleanup(shutil.rmtree, root)
        for name in FOLDERS:
            source = os.path.join(SOURCE, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(root, name))
            else:
                shutil.copy(source, root)
        return root

    @staticmethod
    def check(root):
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_passes_the_tree_as_it_is(self):
        result = self.check(self.copy_of_the_tree())
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_fails_on_each_planted_fault_and_names_its_file(self):
        for name, plant, named in CASES:
            with self.subTest(name):
                root = self.copy_of_the_tree()
                plant(root)
                result = self.check(root)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(named, result.stderr)


if __name__ == "__main__":
    unittest.main()
