#!/usr/bin/env python3
"""scripts/check-language-keys on small trees, each with one use of a key."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-language-keys")

TABLE = """# key | English | Vietnamese
lab_burner | Burner | Đèn cồn
front_guest_name | Guest | Khách
hd | conc | đặc
"""

# (file, line of code, the missing key the checker must name; None: none missing)
CASES = [
    ("scenes/LabBench.cpp", 'ui::Localise(*t, "lab_burner_lit", "Burner on");', "lab_burner_lit"),
    ("account/LoadingUI.cpp", 'auto s = ui::LocalText("front_guest_nam", "Guest");', "front_guest_nam"),
    ("ads/AdsUI.cpp", '::ui::Localise(offer->Owner(), "lab_watch");', "lab_watch"),
    ("quiz/HintUI.cpp", 'auto s = ui::LocalText("hintcount", "Hints");', "hintcount"),
    ("engine/ui/Widgets.cpp", 'const char* k = "front_missing";', "front_missing"),
    ("scenes/LabBench.cpp", 'ui::Localise(*t, "lab_burner", "Burner");', None),
    ("account/LoadingUI.cpp", 'auto s = ui::LocalText("front_guest_name", "Guest");', None),
    ("services/Remote.cpp", 'const char* field = "client_id";', None),
    ("core/Utils.cpp", 'const char* k = "hd";', None),
]


def run_on(rel, code):
    with tempfile.TemporaryDirectory(prefix="molarion-lang-keys-") as root:
        for path, text in ((os.path.join("data", "source", "lang.txt"), TABLE), (rel, code + "\n")):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLanguageKeys(unittest.TestCase):
    def test_each_use(self):
        for rel, code, missing in CASES:
            with self.subTest(file=rel, code=code):
                status, out = run_on(rel, code)
                if missing is None:
                    self.assertEqual((status, out), (0, ""))
                else:
                    self.assertEqual(status, 1)
                    self.assertEqual(out, "%s:1: %s: not in data/source/lang.txt\n" % (rel, missing))

    def test_tests_are_not_read(self):
        status, out = run_on("tests/lab/test_bench.cpp", 'ui::LocalText("lab_nowhere", "x");')
        self.assertEqual((status, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
