// The game's page (make web) in Debian's Chromium, headless: served on
// loopback with the headers its threads need, the lab opened, speech turned
// on with its key, sodium and then water added with the keyboard alone, and
// the menu opened once more with a mouse click and once with a touch. The
// equation must show: the game's log on the console says so, and the page's
// speech synthesis is asked to say it. Screenshots are left in SHOTS_FOLDER;
// the frame times of the page are printed.
//
//   node game_page.mjs PAGE_FOLDER SHOTS_FOLDER
//
// Exits 77 (skipped) only when no Chromium is installed.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { chromium, puppeteer, report, servePage, waitForLine as waitFor } from "./chromium.mjs";

const [folderArgument, shots] = process.argv.slice(2);
const pageFolder = path.resolve(folderArgument);
for (const file of ["index.html", "molarion.js", "molarion.wasm", "molarion.data", "molarion.worker.js"])
  assert.ok(fs.existsSync(path.join(pageFolder, file)), `the page has ${file}`);
fs.mkdirSync(shots, { recursive: true });

const { step, done, failed } = report();

const servers = [];
const lines = [];
let browser;
try {
  // What a browser fetches before the first frame, compressed as a server would.
  const sizes = ["index.html", "molarion.js", "molarion.wasm", "molarion.data", "molarion.worker.js"].map(
    (f) => zlib.gzipSync(fs.readFileSync(path.join(pageFolder, f)), { level: 9 }).length);
  const firstLoad = sizes.reduce((a, b) => a + b, 0);
  console.log(`first load: ${(firstLoad / 1e6).toFixed(2)} MB compressed (gzip -9)`);
  assert.ok(firstLoad < 10e6, "the first load stays under 10 MB compressed");
  step("the page's first load is under 10 MB compressed");
  const notices = fs.readFileSync(path.join(pageFolder, "NOTICES.txt"), "utf8");
  for (const part of ["sqlite3", "libsodium", "utf8proc", "pugixml", "zlib", "libpng1.6", "freetype", "libsdl2",
                      "libsdl2-ttf", "nlohmann-json3-dev", "fonts-dejavu-core"])
    assert.ok(notices.includes(`==== ${part} ====`), `NOTICES.txt names ${part}`);

  const server = await servePage(pageFolder, true);
  servers.push(server);
  const base = `http://127.0.0.1:${server.address().port}`;

  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--disable-dev-shm-usage", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--ignore-gpu-blocklist", "--autoplay-policy=no-user-gesture-required", "--lang=en-GB"],
  });
  const page = await browser.newPage();
  const problems = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => problems.push(String(e)));
  // What the game asks the browser to say, and the time each animation
  // frame's work takes (the game's frame runs in its callback).
  await page.evaluateOnNewDocument(() => {
    window.spoken = [];
    if (window.speechSynthesis) {
      const speak = speechSynthesis.speak.bind(speechSynthesis);
      speechSynthesis.speak = (u) => { window.spoken.push(u.text); speak(u); };
    }
    window.frameWork = [];
    window.frameStarts = [];
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => raf((t) => {
      const start = performance.now();
      callback(t);
      window.frameStarts.push(start);
      window.frameWork.push(performance.now() - start);
    });
  });
  await page.setViewport({ width: 1280, height: 720 });

  const waitForLine = (pattern, what, timeout = 60000) => waitFor(lines, problems, pattern, what, timeout);
  // The first text the page's speech synthesis was asked to say that passes `test`.
  const waitForSpoken = async (test, what, timeout = 20000) => {
    const end = Date.now() + timeout;
    for (;;) {
      const spoken = await page.evaluate(() => window.spoken);
      const text = spoken.find(test);
      if (text) return text;
      if (Date.now() > end) throw new Error(`${what} was not said; the page was asked to say:\n${spoken.join("\n")}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const frames = () => page.evaluate(() => window.frameWork.length);
  const waitFrames = async (n) => {
    const target = (await frames()) + n;
    await page.waitForFunction((t) => window.frameWork.length >= t, { timeout: 60000 }, target);
  };
  const shot = async (name) => {
    const file = path.join(shots, name);
    await page.screenshot({ path: file });
    console.log(`screenshot ${file}`);
  };

  await page.goto(`${base}/index.html?scene=LabScene&seed=1&verbose`, { waitUntil: "load" });
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), true, "the page is cross-origin isolated");
  await page.waitForFunction(() => document.getElementById("status").hidden, { timeout: 60000 });
  await waitFrames(30);
  const size = await page.$eval("canvas", (c) => [c.width, c.height]);
  assert.deepEqual(size, [1280, 720], "the canvas is the page's size");
  assert.ok(!lines.some((l) => /Fonts: no/.test(l)), "the shipped font opens:\n" + lines.join("\n"));
  // The sounds play through Web Audio: SDL's audio context, running (the
  // browser is told it may play without a gesture first).
  assert.equal(await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state),
               "running", "the game's audio context runs");
  assert.ok(!lines.some((l) => /^no audio/.test(l)), "the game opened its audio device");
  // A closed page cannot remind anyone: the game says so and schedules nothing.
  await waitForLine(/^No reminders: a page that has been closed cannot remind anyone$/, "the reminders' note");
  assert.ok(!lines.some((l) => /^Reminders while the game is closed/.test(l)), "no reminder timer is tried");
  await shot("game_lab.png");
  step("the lab loads in the page and draws frame after frame");

  // Speech on (F3), then the keyboard alone: Tab to the menu button, Enter,
  // the formula typed, Enter to the first card, Enter presses it; a letter
  // opens the menu again for water.
  await page.keyboard.press("F3");
  await waitForSpoken((t) => t === "Speech on", "Speech on");
  await page.keyboard.press("Tab");
  await waitFrames(5);
  await page.keyboard.press("Enter");
  await waitFrames(30);
  await page.keyboard.type("Na");
  await waitFrames(12);
  await page.keyboard.press("Enter");
  await waitFrames(12);
  await page.keyboard.press("Enter");
  await waitFrames(36);
  await page.keyboard.type("h");
  await waitFrames(30);
  await page.keyboard.type("2O");
  await waitFrames(12);
  await page.keyboard.press("Enter");
  await waitFrames(12);
  await page.keyboard.press("Enter");
  const shown = await waitForLine(/^show equation for [1-9][0-9]* reactions$/, "equation shown");
  await waitForSpoken((t) => t === "Added sodium, solid", "the sodium added");
  await waitForSpoken((t) => t === "Added water, liquid", "the water added");
  const said = await waitForSpoken((t) => t.startsWith("two sodium plus two water gives two sodium hydroxide plus hydrogen"),
                                   "the equation");
  await waitFrames(120);
  await shot("game_sodium_water.png");
  step(`sodium and water by keyboard: "${shown}", and the page was asked to say "${said}"`);

  // The frames of the reaction under way: the work of each animation frame
  // and the time between them.
  await page.evaluate(() => { window.frameWork = []; window.frameStarts = []; });
  await waitFrames(300);
  const timing = await page.evaluate(() => {
    const work = window.frameWork.slice(0, 300);
    const starts = window.frameStarts.slice(0, 301);
    const gaps = starts.slice(1).map((s, i) => s - starts[i]);
    const mean = (a) => a.reduce((x, y) => x + y, 0) / a.length;
    const p95 = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length * 0.95)];
    return { work: mean(work), workP95: p95(work), gap: mean(gaps), gapP95: p95(gaps) };
  });
  console.log(`frames: ${timing.work.toFixed(2)} ms of work per frame (95% under ${timing.workP95.toFixed(2)}), ` +
              `one every ${timing.gap.toFixed(2)} ms (95% under ${timing.gapP95.toFixed(2)})`);
  step("300 frames of the reaction timed");

  // The mouse, then a finger: Escape closes the menu, a click on its
  // button (top left) opens it with the search field focused, which the
  // game says; the same with a tap.
  const menuButton = { x: 150, y: 66 };
  for (const [how, press] of [["a mouse click", () => page.mouse.click(menuButton.x, menuButton.y)],
                              ["a tap", () => page.touchscreen.tap(menuButton.x, menuButton.y)]]) {
    await page.keyboard.press("Escape");
    await waitFrames(40);
    await page.evaluate(() => { window.spoken = []; });
    await press();
    await waitForSpoken((t) => /^(Formula or name|H2O), text field$/.test(t), `the search field after ${how}`);
    await waitFrames(30);
    await shot(how === "a tap" ? "game_menu_touch.png" : "game_menu_mouse.png");
    step(`${how} on the menu button opens the menu`);
  }
  assert.equal(problems.length, 0, problems.join("\n"));

  // The page made smaller: the game's screen follows it.
  await page.setViewport({ width: 960, height: 640 });
  await page.waitForFunction(() => document.querySelector("canvas").width === 960, { timeout: 20000 });
  await waitFrames(30);
  assert.deepEqual(await page.$eval("canvas", (c) => [c.width, c.height]), [960, 640]);
  await shot("game_smaller_page.png");
  step("the game follows the page's size");

  // The way in (the game's first scene) asks no reminders' question in a page.
  lines.length = 0;
  await page.goto(`${base}/index.html?seed=1&verbose`, { waitUntil: "load" });
  await page.waitForFunction(() => document.getElementById("status").hidden, { timeout: 60000 });
  await waitForLine(/^No reminders: /, "the reminders' note");
  await waitFrames(90);
  await shot("game_way_in.png");
  assert.equal(problems.length, 0, problems.join("\n"));
  step("the way in opens without the reminders' question");

  // The ads are the house ads, as on the desktop: the offer taken by
  // keyboard, the ad's countdown, Enter on its close control, the reward.
  lines.length = 0;
  await page.goto(`${base}/index.html?scene=AdsScene&seed=1&verbose`, { waitUntil: "load" });
  await page.waitForFunction(() => document.getElementById("status").hidden, { timeout: 60000 });
  await waitFrames(30);
  await page.keyboard.press("Tab");
  await waitFrames(5);
  await page.keyboard.press("Enter");
  await waitForLine(/^RequestReward$/, "the ad asked for");
  await waitFrames(30);
  await shot("game_house_ad.png");
  await waitForLine(/^reward ad loaded$/, "the house ad");
  await new Promise((r) => setTimeout(r, 6000)); // the countdown runs in real time
  await page.keyboard.press("Enter");
  await waitForLine(/^reward ad closed$/, "the ad closed");
  step("the house ad plays by keyboard and closes");

  // Served without the two headers, the page says what it needs instead of failing.
  const plain = await servePage(pageFolder, false);
  servers.push(plain);
  const bare = await browser.newPage();
  await bare.goto(`http://127.0.0.1:${plain.address().port}/index.html`, { waitUntil: "load" });
  const note = await bare.$eval("#status", (e) => e.textContent);
  assert.match(note, /Cross-Origin-Opener-Policy: same-origin/);
  assert.match(note, /Cross-Origin-Embedder-Policy: require-corp/);
  step("without cross-origin isolation the page names the headers it needs");

  done();
} catch (e) {
  console.error("the page's console:\n  " + lines.join("\n  "));
  failed(e);
} finally {
  if (browser) await browser.close();
  for (const s of servers) s.close();
}
