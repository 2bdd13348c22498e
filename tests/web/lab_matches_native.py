#!/usr/bin/env python3
"""The lab compiled to WebAssembly, run by node, against the desktop's.

    lab_matches_native.py NATIVE_LAB WEB_FOLDER SOURCE_DIR

Builds the browser build's molarion-lab in WEB_FOLDER (scripts/web-build;
the first build also builds its libraries, later ones only what changed),
then runs every experiment of the table below through both programs, each
in scratch folders of its own, and fails on any difference in the exit
status, the contents, the equations, the reactions or the log. Exits with
77 (skipped) only when emscripten or node is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# The steps of each experiment, as a teacher would try them: reactions,
# heat and light, solids dissolving, the Empty control, nothing happening,
# a bad step, and the quiz played (one JSON object per question).
EXPERIMENTS = [
    ["Na", "H2O"],
    ["CuSO4@liquid", "NaOH@liquid"],
    ["CaCO3"],
    ["CaCO3", "--burner", "on"],
    ["KMnO4", "HCl conc@liquid"],
    ["NaCl@solid", "AgNO3@liquid"],
    ["C6H5NH2", "Br2@liquid"],
    ["CH3NH2@gas", "HCl@liquid"],
    ["C6H10O5", "KI3"],
    ["O2", "Pt", "--burner", "on", "NH3@gas"],
    ["AgNO3@liquid", "NH3@liquid", "H2O", "CH3CHO", "--burner", "on"],
    ["C2H4", "TiCl4", "Al(C2H5)3", "--burner", "on"],
    ["C8H8", "(C6H5CO)2O2", "--burner", "on"],
    ["Sn(OH)2", "NaOH@liquid"],
    ["AgCl", "--lamp", "on"],
    ["HClO@liquid", "--lamp", "on"],
    ["Mg", "O2", "--burner", "on"],
    ["Zn", "HCl@liquid"],
    ["Fe", "CuSO4@liquid"],
    ["H2O", "Na", "--wait", "1.5", "--empty", "--wait", "5"],
    ["NaCl@solid", "H2O", "--wait", "1.3", "--empty", "--wait", "5"],
    ["CuSO4@liquid", "NaOH@liquid", "--burner", "on", "--wait", "30"],
    ["Xyz"],
    ["--quiz", "12"],
]


def run(program, args, env, cwd):
    done = subprocess.run(program + args, env=env, cwd=cwd, capture_output=True, timeout=600)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


# The one line where the platforms differ by design: the desktop looks for
# the Secret Service (and finds none under the test's bare environment), the
# browser has no keyring to look for. Either way no password is kept.
NO_KEYRING = re.compile(r"^(No Secret Service answered \(.*\)|The browser has no keyring); passwords will not be kept$")


def reports(stdout):
    """The JSON objects the lab printed, one per line or one pretty-printed,
    the keyring's log line written the same way for both."""
    text = stdout.strip()
    if not text:
        return []
    try:
        objects = [json.loads(text)]
    except json.JSONDecodeError:
        objects = [json.loads(line) for line in text.splitlines() if line.strip()]
    for o in objects:
        if isinstance(o.get("log"), list):
            o["log"] = ["(no keyring)" if NO_KEYRING.match(line) else line for line in o["log"]]
    return objects


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    native, web_folder, source = argv[1], argv[2], argv[3]
    node = shutil.which("node")
    if not shutil.which("emcmake") or not node:
        print("emscripten or node is not installed (scripts/setup installs them): the web build is not checked")
        return SKIP
    build = subprocess.run([os.path.join(source, "scripts", "web-build"), web_folder, "molarion-lab"],
                           env=dict(os.environ, JOBS=os.environ.get("JOBS", "4")))
    if build.returncode != 0:
        print("the web build failed")
        return 1
    web = [node, "--no-experimental-fetch", os.path.join(web_folder, "molarion-lab.js")]

    failures = []
    checked = 0
    with tempfile.TemporaryDirectory(prefix="molarion-web-lab-") as scratch:
        for number, steps in enumerate(EXPERIMENTS):
            outputs = {}
            for name, program in (("native", [native]), ("web", web)):
                home = os.path.join(scratch, "%d-%s" % (number, name))
                for sub in ("config", "data", "state", "config-dirs"):
                    os.makedirs(os.path.join(home, sub))
                env = {
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                    "HOME": home,
                    "MOLARION_DATA": os.path.join(source, "data"),
                    "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    "XDG_DATA_HOME": os.path.join(home, "data"),
                    "XDG_STATE_HOME": os.path.join(home, "state"),
                    "XDG_CONFIG_DIRS": os.path.join(home, "config-dirs"),
                    "LANG": "C.UTF-8",
                }
                outputs[name] = run(program, ["--json"] + steps, env, home)
            (ns, nout, nerr), (ws, wout, werr) = outputs["native"], outputs["web"]
            label = " ".join(steps)
            if ns != ws:
                failures.append("%s: exit status %d natively, %d in the web build\n%s%s" % (label, ns, ws, nerr, werr))
                continue
            if nerr != werr:
                failures.append("%s: standard error differs\nnative:\n%s\nweb:\n%s" % (label, nerr, werr))
            try:
                native_reports, web_reports = reports(nout), reports(wout)
            except json.JSONDecodeError as e:
                failures.append("%s: not JSON (%s)\nnative:\n%s\nweb:\n%s" % (label, e, nout, wout))
                continue
            if native_reports != web_reports:
                failures.append("%s: the reports differ\nnative:\n%s\nweb:\n%s" % (label, nout, wout))
                continue
            if ns == 0 and not native_reports:
                failures.append("%s: no report at all" % label)
                continue
            checked += 1
            summary = native_reports[0].get("equations") if native_reports else nerr.strip()
            print("same: %s -> %s" % (label, summary if not steps[0] == "--quiz" else
                                      "%d questions" % len(native_reports)))
    for f in failures:
        print("DIFFERENT: " + f)
    print("%d passed, %d failed" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
