// The game's page: its command line, status line and start. A file of its own,
// as the server's Content-Security-Policy runs no inline script.
"use strict";
// The game's command line from the address: ?scene=LabScene, ?seed=N, ?verbose.
const query = new URLSearchParams(location.search);
const status = document.getElementById("status");
const canvas = document.getElementById("canvas");
// The game has no use for the browser's context menu over its canvas.
canvas.addEventListener("contextmenu", (event) => event.preventDefault());
const args = ["--data", "/molarion"];
if (query.get("scene")) args.push("--scene", query.get("scene"));
if (query.get("seed")) args.push("--seed", query.get("seed"));
if (query.has("verbose")) args.push("--verbose");
// The window is the page's size (in CSS pixels, 320 at least), and follows it.
const side = (n) => String(Math.min(8192, Math.max(320, Math.floor(n))));
args.push("--size", side(window.innerWidth) + "x" + side(window.innerHeight));

// Served by a school's molarion-cloud at /play, the game plays on that
// server: its players sign in there (and have no guest play, as on a
// desktop with a server set). Served anywhere else it keeps a guest's
// progress in the browser's storage.
const school = location.pathname.startsWith("/play/");

function say(text) {
  status.textContent = text;
  status.hidden = !text;
}

var Module = {
  canvas: canvas,
  arguments: args,
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  setStatus: (text) => { if (text) say(text.replace(/\(([0-9]+)\/([0-9]+)\)/, "")); },
  onRuntimeInitialized: () => { say(""); canvas.focus(); },
  onExit: (code) => say(code === 0 ? "Molarion has ended. Reload the page to play again."
                                  : "Molarion stopped (status " + code + "). Reload the page to try again."),
  onAbort: (what) => say("Molarion could not go on: " + what),
  // The server's address reaches the game as the desktop's does: MOLARION_CLOUD_SERVER.
  preRun: [() => { if (school) ENV.MOLARION_CLOUD_SERVER = location.origin; }],
};

// The game's threads share memory, which a browser allows only to a page
// served cross-origin isolated (Cross-Origin-Opener-Policy: same-origin,
// Cross-Origin-Embedder-Policy: require-corp).
if (!window.crossOriginIsolated) {
  say("This page must be served with the headers Cross-Origin-Opener-Policy: same-origin and " +
      "Cross-Origin-Embedder-Policy: require-corp; without them the browser cannot run the game.");
} else {
  const script = document.createElement("script");
  script.src = "molarion.js";
  script.onerror = () => say("molarion.js could not be loaded.");
  document.body.appendChild(script);
}
