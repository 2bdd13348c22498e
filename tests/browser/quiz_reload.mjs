// The game's page (make web) in Debian's Chromium, headless, played with the
// keyboard alone, twice:
// - served by a plain web server, a guest's way in: the quiz's first
//   question (zinc in hydrochloric acid) passed and its rewards taken; then
//   the page is reloaded, and the same guest, remembered from the browser's
//   storage, finds the quiz at question 2 with question 1 passed;
// - served at /play by the real molarion-cloud, a school's pupil: no guest
//   play, signed in to that server on the game's own sign-in screen, the same
//   question passed, the progress on the server, and after a reload still
//   signed in at question 2.
// Screenshots are left in SHOTS_FOLDER.
//
//   node quiz_reload.mjs MOLARION_CLOUD PAGE_FOLDER SHOTS_FOLDER
//
// Exits 77 (skipped) only when no Chromium is installed.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { call, startCloud } from "./cloud.mjs";
import { chromium, puppeteer, report, servePage, waitForLine as waitFor } from "./chromium.mjs";

const [cloudBinary, pageArgument, shots] = process.argv.slice(2);
const pageFolder = path.resolve(pageArgument);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "molarion-quiz-reload-"));
fs.mkdirSync(shots, { recursive: true });
let server, plain, browser;
const { step, done, failed } = report();

try {
  server = startCloud(cloudBinary, ["--sqlite", path.join(scratch, "cloud.sqlite"), "--access-log", "none",
                                    "--play", pageFolder]);
  const origin = `http://127.0.0.1:${await server.port}`;
  plain = await servePage(pageFolder, true);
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
  let base;
  const open = async () => {
    lines = [];
    await page.goto(`${base}?seed=1&verbose`, { waitUntil: "load" });
    assert.equal(await page.evaluate(() => window.crossOriginIsolated), true, "the page is cross-origin isolated");
    await page.waitForFunction(() => document.getElementById("status").hidden, { timeout: 120000 });
    await waitFrames(60);
  };

  // The quiz's first question passed by keyboard, its rewards taken, and
  // the quiz on at question 2 with the progress saved.
  const passFirstQuestion = async () => {
    await waitForLine(/^found question: 1$/, "question 1");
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
  };
  // From the choice of mode: the quiz.
  const chooseQuiz = () => play(`
    key down
    wait 0.2
    key return
    wait 2.5`);
  // A reload: the player is remembered (the choice of mode shows at once)
  // and the quiz opens at question 2.
  const reloadAtQuestion2 = async (player, prefix) => {
    await open();
    const again = await waitForLine(/^Signed in \S+$/, "the remembered player");
    assert.equal(again.split(" ")[2], player, "the same player");
    await shot(`${prefix}_reloaded.png`);
    await chooseQuiz();
    await waitForLine(/^found question: 2$/, "question 2 after the reload");
    assert.ok(!lines.some((l) => /^found question: 1$/.test(l)), "question 1 stays passed");
    await shot(`${prefix}_after_reload.png`);
  };

  // A guest, on a page served by a plain web server.
  base = `http://127.0.0.1:${plain.address().port}/`;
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
    wait 1.5`);
  await chooseQuiz();
  const guest = (await waitForLine(/^Signed in [0-9a-f]{32}$/, "the guest")).split(" ")[2];
  await shot("web_quiz_question.png");
  await passFirstQuestion();
  await shot("web_quiz_rewards.png");
  await play(`
    key return
    wait 3`);
  await waitForLine(/^found question: 2$/, "question 2");
  await waitForLine(/^end save$/, "the save");
  await shot("web_quiz_next.png");
  step("a guest plays the quiz's first question in the page by keyboard and goes on to question 2");
  await reloadAtQuestion2(guest, "web_quiz");
  step(`after a reload the same guest (${guest}) finds the quiz at question 2`);

  // A school's pupil, on the page its molarion-cloud serves at /play: the
  // account made on the server, the sign-in on the game's own screen.
  const email = "pupil@school.example", password = "secret12";
  assert.equal((await call(origin, "POST", "/v1/accounts", { email, password })).status, 200, "the pupil's account");
  base = `${origin}/play/`;
  await open();
  await shot("web_school_sign_in.png");
  await page.keyboard.type(email);
  await play(`
    key tab`);
  await page.keyboard.type(password);
  await shot("web_school_typed.png");
  // Enter in the password field moves to Sign in, and Enter there signs in.
  await play(`
    key return
    key return
    wait 2`);
  const pupil = (await waitForLine(/^Signed in \S+$/, "the pupil")).split(" ")[2];
  assert.notEqual(pupil, guest, "the pupil is the server's player, not the guest");
  await chooseQuiz();
  await passFirstQuestion();
  await play(`
    key return
    wait 3`);
  await waitForLine(/^found question: 2$/, "question 2");
  await waitForLine(/^end save$/, "the save");
  const session = await call(origin, "POST", "/v1/sessions", { email, password });
  assert.equal(session.body.userId, pupil, "the page signed in the server's player");
  const held = await call(origin, "GET", `/v1/documents/user/${pupil}`, undefined, session.body.accessToken);
  assert.equal(held.status, 200, "the pupil's progress is on the server");
  assert.ok(JSON.stringify(held.body.fields.Passed || []).includes("1"), JSON.stringify(held.body));
  await shot("web_school_next.png");
  step("at /play a pupil signs in to the school's server by keyboard and the quiz's progress is saved there");
  await reloadAtQuestion2(pupil, "web_school");
  step(`after a reload the pupil (${pupil}) is still signed in and finds the quiz at question 2`);

  assert.deepEqual(problems, [], "no script error and nothing refused by the page's policy");
  done();
} catch (e) {
  failed(e);
} finally {
  if (browser) await browser.close();
  if (plain) plain.close();
  if (server) server.kill("SIGTERM");
  fs.rmSync(scratch, { recursive: true, force: true });
}
