#!/usr/bin/env python3
"""The game quits at once whatever it is doing.

Runs the game (molarion --headless --script) into each state and quits there:
the lab in the middle of a reaction, a call to a cloud server that never
answers, and the Google sign-in's listener waiting for the browser. The time
from the script's quit to the program's exit must stay under a generous hang
bound; before the game stopped its clients and joined its threads at exit,
these took seconds (a server's 10 s time-out, the listener's 3 minutes).

    test_quit.py MOLARION MOLARION_CLOUD DATA
"""
import os
import re
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

# Far above the half second quitting takes, far below the waits it cut short.
HANG_BOUND_SECONDS = 3.0
QUIT_LINE = "The script asks to quit"

GAME, CLOUD, DATA = (sys.argv[1:4] + [None] * 3)[:3]
SCRATCH = None  # the run's own temporary folder, set in main


class SilentServer:
    """Accepts connections and never answers them."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    def close(self):
        self.closed = True
        self.sock.close()
        for c in self.held:
            c.close()


def folder(*parts):
    path = os.path.join(SCRATCH, *parts)
    os.makedirs(path, exist_ok=True)
    return path


def quit_time(name, script, args=(), env_extra=None):
    """Runs the game on `script` (its last line quit); the seconds from the
    quit to the exit, and the game's output."""
    path = os.path.join(folder(name), "run.molscript")
    with open(path, "w", encoding="utf-8") as f:
        f.write(script + "\nquit\n")
    env = dict(os.environ)
    env.update({"MOLARION_DATA": DATA, "SDL_AUDIODRIVER": "dummy",
                "XDG_CONFIG_HOME": folder(name, "config"), "XDG_DATA_HOME": folder(name, "data"),
                "XDG_STATE_HOME": folder(name, "state"), "XDG_CONFIG_DIRS": folder(name, "no_config_dirs")})
    env.pop("MOLARION_CLOUD_SERVER", None)
    env.update(env_extra or {})
    game = subprocess.Popen([GAME, "--headless", "--verbose", "--seed", "1", "--script", path, *args], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    asked = None
    lines = []
    deadline = time.monotonic() + 120
    for line in game.stderr:
        lines.append(line)
        if QUIT_LINE in line:
            asked = time.monotonic()
            break
        if time.monotonic() > deadline:
            break
    if asked is None:
        game.kill()
        game.wait()
        raise AssertionError("%s: the script never reached its quit:\n%s" % (name, "".join(lines[-30:])))
    reader = threading.Thread(target=lambda: lines.extend(game.stderr), daemon=True)
    reader.start()
    try:
        status = game.wait(timeout=HANG_BOUND_SECONDS * 4)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
        raise AssertionError("%s: still running %.0f s after the quit" % (name, HANG_BOUND_SECONDS * 4))
    took = time.monotonic() - asked
    reader.join(5)
    return took, status, "".join(lines)


class QuitInEachState(unittest.TestCase):
    def check(self, name, took, status, out):
        print("%s: quit took %.3f s" % (name, took))
        self.assertEqual(status, 0, out[-3000:])
        self.assertLess(took, HANG_BOUND_SECONDS, out[-3000:])

    def test_while_the_lab_reacts(self):
        script = "\n".join(["wait 0.5", "click Open menu", "wait 0.5", "type Na", "press Na@solid", "wait 0.5",
                            "click Open menu", "wait 0.5", "clear", "type H2O", "press H2O@liquid", "wait 1.5"])
        took, status, out = quit_time("lab_reacting", script, ["--scene", "LabScene"])
        self.assertIn("Na, H2O,  can react", out, "the reaction never started")
        self.check("lab reacting", took, status, out)

    def test_while_a_call_to_the_server_waits(self):
        server = SilentServer()
        try:
            took, status, out = quit_time("call_pending", "wait 1",
                                          env_extra={"MOLARION_CLOUD_SERVER": "http://127.0.0.1:%d" % server.port})
            self.assertTrue(server.held, "the game never called the server")
        finally:
            server.close()
        self.check("a network call pending", took, status, out)

    def test_while_the_google_listener_waits_for_the_browser(self):
        cloud = subprocess.Popen([CLOUD, "--listen", "127.0.0.1:0", "--sqlite", os.path.join(folder("google"), "cloud.sqlite"),
                                  "--google-client-id", "test-client"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
        try:
            port = None
            for line in cloud.stdout:
                m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
                if m:
                    port = int(m.group(1))
                    break
            self.assertIsNotNone(port, "molarion-cloud did not start")
            # A browser that opens the page and leaves the player there.
            bin_dir = folder("google", "bin")
            opened = os.path.join(folder("google"), "opened")
            browser = os.path.join(bin_dir, "xdg-open")
            with open(browser, "w", encoding="utf-8") as f:
                f.write("#!/bin/sh\necho \"$1\" > '%s'\n" % opened)
            os.chmod(browser, stat.S_IRWXU)
            # The game's client identifier for Google, in the player's settings.
            with sqlite3.connect(os.path.join(folder("google", "config", "molarion"), "settings.sqlite")) as db:
                db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)")
                db.execute("INSERT INTO settings VALUES('google_client_id', 2, 'test-client')")
            # Headless frames run as fast as they can, so a wait in game time
            # may end before the services have started and the reminders'
            # question shows, or before the server has answered and the
            # sign-in (with its Google button) shows: a run that finds either
            # button not there yet is made again with waits ten times as long.
            env_extra = {"MOLARION_CLOUD_SERVER": "http://127.0.0.1:%d" % port,
                         "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}
            for wait in (300, 3000, 30000):
                try:
                    took, status, out = quit_time("google", "wait %d\nclick Deny notifications\nwait %d\nclick Google\nwait 1"
                                                  % (wait // 100, wait), env_extra=env_extra)
                    break
                except AssertionError as e:
                    missing = "no button named 'Google'" in str(e) or "no button named 'Deny notifications'" in str(e)
                    if not missing or wait == 30000:
                        raise
            self.assertTrue(os.path.exists(opened), "the browser was never opened:\n" + out[-3000:])
        finally:
            cloud.kill()
            cloud.wait()
            cloud.stdout.close()
        self.check("the Google listener open", took, status, out)


if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="molarion-quit-") as scratch:
        SCRATCH = scratch
        run = unittest.main(argv=[sys.argv[0]], verbosity=2, exit=False)
    sys.exit(0 if run.result.wasSuccessful() else 1)

