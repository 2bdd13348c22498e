// The game's page (make web) served at /play by the real molarion-cloud,
// in Debian's Chromium, headless, played with the keyboard alone: the
// reminders' question answered, a guest's way in, the quiz's first question
// (zinc in hydrochloric acid) passed and its rewards taken; then the page
// is reloaded, and the same guest, remembered, finds the quiz at question 2
// with question 1 passed. Screenshots are left in SHOTS_FOLDER.
//
//   node quiz_reload.mjs MOLARION_CLOUD PAGE_FOLDER SHOTS_FOLDER
//
// Exits 77 (skipped) only when no Chromium is installed.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { startCloud } from "./cloud.mjs";
import { chromium, puppeteer, waitForLine as waitFor } from "./chromium.mjs";

const [cloudBinary, pageFolder, shots] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "molarion-quiz-reload-"));
fs.mkdirSync(shots, { recursive: true });
let server, browser;
let passed = 0;

function step(name) {
  passed += 1;
  console.log(`ok ${passed} - ${name}`);
}

try {
  server = startCloud(cloudBinary, ["--sqlite", path.join(scratch, "cloud.sqlite"), "--access-log", "none",
                                    "--play", pageFolder]);
  const base = `http://127.0.0.1:${await server.port}/play/`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: path.join(scratch, "profile"),
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--disable-dev-shm-usage",
           "--autoplay-policy=no-user-gesture-required"],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  let lines = [];
  const problems = [];
  page.on("console", (m) => {
    lines.push(m.text());
    if (process.env.MOLARION_VERBOSE) console.log("page:", m.text());
    if (/Refused|Content Security Policy/.test(m.text())) problems.push(m.text());
  });
  page.on("pageerror", (e) => problems.push(String(e)));
  // One animation frame is one frame of the game.
  await page.evaluateOnNewDocument(() => {
    window.frames60 = 0;
    const tick = () => { window.frames60 += 1; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const waitFrames = async (n) => {
    const target = (await page.evaluate(() => window.frames60)) + n;
    await page.waitForFunction((t) => window.frames60 >= t, { timeout: 120000 }, target);
  };
  const waitForLine = (pattern, what, timeout = 90000) => waitFor(lines, problems, pattern, what, timeout);
  // A line of the desktop's keyboard script, in the page: `key NAME` or `wait SECONDS`.
  const names = { escape: "Escape", tab: "Tab", return: "Enter", down: "ArrowDown" };
  const play = async (script) => {
    for (const line of script.trim().split("\n")) {
      const [what, arg] = line.trim().split(" ");
      if (what === "wait") await waitFrames(Math.round(Number(arg) * 60));
      else await page.keyboard.press(names[arg] || arg);
      if (what === "key") await waitFrames(2);
    }
  };
  const shot = async (name) => {
    const file = path.join(shots, name);
    await page.screenshot({ path: file });
    console.log(`screenshot ${file}`);
  };
  const open = async () => {
    lines = [];
    await page.goto(`${base}?seed=1&verbose`, { waitUntil: "load" });
    assert.equal(await page.evaluate(() => window.crossOriginIsolated), true, "the page is cross-origin isolated");
    await page.waitForFunction(() => document.getElementById("status").hidden, { timeout: 120000 });
    await waitFrames(60);
  };

  // The first visit: the way in as a guest, the choice of mode, the quiz.
  await open();
  await play(`
    key escape
    wait 0.5
    key tab
    key tab
    key tab
    key tab
    wait 0.2
    key return
    wait 1.5
    key down
    wait 0.2
    key return
    wait 2.5`);
  await waitForLine(/^found question: 1$/, "question 1");
  const first = (await waitForLine(/^Signed in [0-9a-f]{32}$/, "the guest")).split(" ")[2];
  await shot("web_quiz_question.png");
  await play(`
    key tab
    key return
    wait 0.5
    key z
    key n
    wait 0.3
    key return
    key return
    wait 0.8
    key h
    wait 0.5
    key c
    key l
    wait 0.3
    key return
    wait 0.2
    key return`);
  await waitForLine(/^pass$/, "the pass");
  await play(`
    wait 8
    key return
    wait 1.5`);
  await waitForLine(/^get reward: /, "the rewards");
  await shot("web_quiz_rewards.png");
  await play(`
    key return
    wait 3`);
  await waitForLine(/^found question: 2$/, "question 2");
  await waitForLine(/^end save$/, "the save");
  await shot("web_quiz_next.png");
  step("a guest plays the quiz's first question in the page by keyboard and goes on to question 2");

  // A reload: the guest is remembered (the choice of mode shows at once)
  // and the quiz opens at question 2.
  await open();
  const guest = await waitForLine(/^Signed in [0-9a-f]{32}$/, "the remembered guest");
  assert.equal(guest.split(" ")[2], first, "the same guest");
  await shot("web_quiz_reloaded.png");
  await play(`
    key down
    wait 0.2
    key return
    wait 2.5`);
  await waitForLine(/^found question: 2$/, "question 2 after the reload");
  assert.ok(!lines.some((l) => /^found question: 1$/.test(l)), "question 1 stays passed");
  await shot("web_quiz_after_reload.png");
  step(`after a reload the same guest (${guest.split(" ")[2]}) finds the quiz at question 2`);

  assert.deepEqual(problems, [], "no script error and nothing refused by the page's policy");
  console.log(`${passed} passed, 0 failed`);
} catch (e) {
  console.error(e);
  console.log(`${passed} passed, 1 failed`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  if (server) server.kill("SIGTERM");
  fs.rmSync(scratch, { recursive: true, force: true });
}
