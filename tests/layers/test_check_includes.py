#!/usr/bin/env python3
"""scripts/check-includes on small trees, each with one include planted."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

# (file, include line, what the checker must say; None: the include is allowed)
CASES = [
    ("chemistry/ReactController.cpp", '#include "lab/ContainerController.h"', "chemistry may not include lab"),
    ("engine/Camera.cpp", '#include "core/Utils.h"', "engine may not include core"),
    ("engine/ui/Widgets.cpp", '#include "ui/SafeArea.h"', "engine/ui may not include ui"),
    ("engine/Drawing.cpp", '#include "engine/ui/Widgets.h"', "engine may not include engine/ui"),
    ("engine/Canvas.h", '#include "engine/ui/Text.h"', "engine may not include engine/ui"),
    ("quiz/QuestionController.cpp", '#include "ads/AdsController.h"', "quiz may not include ads"),
    ("core/Utils.cpp", '#include "services/App.h"', "core may not include services"),
    ("engine/ui/Widgets.cpp", '#include "engine/Drawing.h"', None),
    ("lab/ElementListController.cpp", '#include "account/GameManager.h"', "lab may not include account"),
    ("tools/Check.cpp", '#include "scenes/CustomPhenomena.h"', "tools may not include scenes"),
    ("core/Utils.cpp", '#include "engine/sdl/Window.h"', "core may not include engine/sdl"),
    ("core/Utils.cpp", "#include <SDL.h>", "only engine/sdl and app may include SDL"),
    ("ui/SafeArea.cpp", '#include "nowhere/Thing.h"', "not a folder of the game"),
    ("lab/draw/LabDrawables.cpp", '#include "chemistry/ReactController.h"', "lab/draw may not include chemistry"),
    ("engine/Drawing.cpp", '#include "lab/draw/LabDrawables.h"', "engine may not include lab/draw"),
    ("lab/ContainerController.cpp", '#include "chemistry/ReactController.h"', None),
    ("account/GameManager.cpp", '#include "ui/Clickable.h"', None),
    ("engine/sdl/Window.cpp", "#include <SDL.h>", None),
    ("app/molarion_main.cpp", '#include "engine/sdl/FrontEnd.h"', None),
    ("scenes/LabBench.cpp", '#include "lab/Effects.h"', None),
    ("scenes/LabBench.cpp", '#include "lab/draw/LabDrawables.h"', None),
    ("lab/ElementAvatar.cpp", '#include "lab/draw/CardPictures.h"', None),
    ("server/Server.cpp", '#include "core/Utils.h"', "server may not include core"),
    ("server/Server.cpp", '#include "account/GameManager.h"', "server may not include account"),
    ("services/RemoteAuth.cpp", '#include "server/Store.h"', "services may not include server"),
    ("server/Server.cpp", '#include "services/Documents.h"', None),
]


def run_on(files):
    with tempfile.TemporaryDirectory(prefix="molarion-includes-") as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_each_planted_include(self):
        for rel, include, message in CASES:
            with self.subTest(file=rel, include=include):
                # A sound include on line 2, the planted one on line 4.
                text = '// a file\n#include "engine/Log.h"\n\n%s\n' % include
                status, out = run_on({rel: text, "core/Datas.h": '#include "engine/Value.h"\n'})
                if message is None:
                    self.assertEqual(status, 0, out)
                    self.assertEqual(out, "")
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn("%s:4: %s: %s" % (rel, include, message), out)
                    self.assertEqual(len(out.splitlines()), 1, out)

    def test_tests_and_benchmarks_are_not_read(self):
        status, out = run_on({"tests/sdl/test_window.cpp": '#include "engine/sdl/Window.h"\n#include <SDL.h>\n'})
        self.assertEqual((status, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
