// Saving in the browser, in Debian's Chromium, headless: the page of the
// web build's save check (tests/web/save_check.cpp, the game's own services)
// served at /play by a real molarion-cloud on loopback.
//   - A guest's progress goes into the browser's storage and is back after a
//     reload, after a reload made the moment the save is done, and after the
//     browser itself is started again on the same profile.
//   - A player signed in to the server saves through fetch; after a reload
//     the player is still signed in and reads the progress back, and the
//     server holds it.
//
//   node web_save.mjs MOLARION_CLOUD PAGE_FOLDER
//
// Exits 77 (skipped) only when no Chromium is installed.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { call, startCloud } from "./cloud.mjs";
import { chromium, puppeteer, report } from "./chromium.mjs";

const [cloudBinary, pageFolder] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "molarion-websave-"));
const store = path.join(scratch, "cloud.sqlite");
const profile = path.join(scratch, "profile");
let server, browser;
const { step, done, failed } = report();

async function startServer() {
  server = startCloud(cloudBinary, ["--sqlite", store, "--access-log", "none", "--play", pageFolder]);
  return server.port;
}

async function launch(base) {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
  const page = await browser.newPage();
  page.base = base;
  page.problems = [];
  page.lines = [];
  page.on("console", (m) => {
    const text = m.text();
    const prefix = `save-check ${page.visit}: `;
    if (text.startsWith(prefix)) page.lines.push(text.slice(prefix.length));
    else if (text.startsWith("save-check ")) return; // a page left behind
    // The browser asks for an icon the page does not have.
    else if (/favicon\.ico$/.test(m.location().url || "")) return;
    else if (m.type() === "error" || /Refused|Content Security Policy/.test(text)) page.problems.push(text);
  });
  if (process.env.MOLARION_VERBOSE) page.on("console", (m) => console.log("page:", m.type(), m.text()));
  page.on("pageerror", (e) => page.problems.push(String(e)));
  return page;
}

// Opens the page at `query` (or reloads it, without one) and waits for the
// program's last line, or only for `until` (a line's start). Each visit has
// a number of its own, so a page left behind cannot answer for the next.
let visits = 0;
async function run(page, query, until = "done") {
  page.lines.length = 0;
  if (query === undefined) {
    await page.reload();
  } else {
    page.visit = ++visits;
    await page.goto(`${page.base}?${query}&run=${page.visit}`);
  }
  await page.waitForFunction(() => window.crossOriginIsolated !== undefined);
  const end = Date.now() + (process.env.MOLARION_VERBOSE ? 15000 : 60000); // a hang check, not a measure
  for (;;) {
    const last = page.lines.find((l) => l.startsWith(until) || l.startsWith("failed"));
    if (last) break;
    if (Date.now() > end) throw new Error(`the page did not finish: ${JSON.stringify(page.lines)} ${JSON.stringify(page.problems)}`);
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.ok(!page.lines.some((l) => l.startsWith("failed")), JSON.stringify(page.lines));
  const lines = [...page.lines];
  return {
    lines,
    player: lines.find((l) => l.startsWith("player ")),
    read: lines.find((l) => l.startsWith("read ")),
    saved: lines.find((l) => l.startsWith("saved ")),
  };
}

try {
  const port = await startServer();
  const origin = `http://127.0.0.1:${port}`;
  const base = `${origin}/play/`;
  let page = await launch(base);

  // A guest: nothing kept yet, then three passes saved.
  let r = await run(page, "player=guest&save=3");
  assert.ok(await page.evaluate(() => window.crossOriginIsolated), "the page is cross-origin isolated");
  assert.ok(r.lines.includes("backend embedded"), r.lines.join("\n"));
  assert.match(r.player, /^player [0-9a-f]{32} signed in$/);
  assert.equal(r.read, "read nothing");
  assert.equal(r.saved, 'saved {"Hints":"2","Passed":[1,2,3]}');
  const guest = r.player.split(" ")[1];
  step("a guest's first visit saves three passes into the browser's storage");

  // A reload: the same guest, remembered, with the progress back.
  r = await run(page, "player=guest");
  assert.equal(r.player, `player ${guest} remembered`);
  assert.equal(r.read, 'read {"Hints":"2","Passed":[1,2,3]}');
  r = await run(page);
  assert.equal(r.read, 'read {"Hints":"2","Passed":[1,2,3]}');
  step("after a reload the guest is remembered and the progress is back");

  // A reload the moment the save is done, before the page says the files are kept.
  r = await run(page, "player=guest&save=5", "saved");
  assert.equal(r.saved, 'saved {"Hints":"2","Passed":[1,2,3,4,5]}');
  r = await run(page, "player=guest");
  assert.equal(r.player, `player ${guest} remembered`);
  assert.equal(r.read, 'read {"Hints":"2","Passed":[1,2,3,4,5]}');
  step("a reload right after a save loses nothing");

  // A player of the server: registered from the page, progress saved through fetch.
  const email = "pupil@school.example", password = "secret12";
  r = await run(page, `player=cloud&register=1&email=${encodeURIComponent(email)}&password=${password}&save=2`);
  assert.ok(r.lines.includes("backend server"), r.lines.join("\n"));
  assert.match(r.player, /^player [0-9a-f]{32} signed in$/);
  assert.equal(r.read, "read nothing");
  assert.equal(r.saved, 'saved {"Hints":"2","Passed":[1,2]}');
  const pupil = r.player.split(" ")[1];
  assert.notEqual(pupil, guest);
  const session = await call(origin, "POST", "/v1/sessions", { email, password });
  assert.equal(session.body.userId, pupil);
  let held = await call(origin, "GET", `/v1/documents/user/${pupil}`, undefined, session.body.accessToken);
  assert.deepEqual(held.body.fields, { Hints: "2", Passed: [1, 2] });
  step("a signed-in player's save reaches the server through fetch");

  // Another device saves meanwhile; after a reload the page is still signed
  // in, reads the server's document, and its next save merges with it.
  const other = await call(origin, "PUT", `/v1/documents/user/${pupil}`,
                           { fields: { Passed: [7], Hints: "1" }, baseRevision: held.body.revision },
                           session.body.accessToken);
  assert.equal(other.status, 200);
  r = await run(page, "player=cloud&save=3");
  assert.equal(r.player, `player ${pupil} remembered`);
  assert.equal(r.read, 'read {"Hints":"1","Passed":[1,2,7]}');
  assert.equal(r.saved, 'saved {"Hints":"2","Passed":[1,2,7,3]}');
  held = await call(origin, "GET", `/v1/documents/user/${pupil}`, undefined, session.body.accessToken);
  assert.deepEqual(held.body.fields, { Hints: "2", Passed: [1, 2, 7, 3] });
  step("after a reload the player is still signed in and the server's progress is read and merged");

  // The browser started again on the same profile.
  await browser.close();
  page = await launch(base);
  r = await run(page, "player=guest");
  assert.equal(r.player, `player ${guest} remembered`);
  assert.equal(r.read, 'read {"Hints":"2","Passed":[1,2,3,4,5]}');
  r = await run(page, "player=cloud");
  assert.equal(r.player, `player ${pupil} remembered`);
  assert.equal(r.read, 'read {"Hints":"2","Passed":[1,2,7,3]}');
  step("the guest's progress and the player's session outlive the browser");

  assert.deepEqual(page.problems, [], "no script error and nothing refused by the page's policy");
  done();
} catch (e) {
  failed(e);
} finally {
  if (browser) await browser.close();
  if (server) server.kill("SIGTERM");
  fs.rmSync(scratch, { recursive: true, force: true });
}
