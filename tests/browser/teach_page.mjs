// The teacher's page in Debian's Chromium, headless, driven as a teacher
// would: by keyboard through sign-in, a new class, an assignment and the
// table once a pupil's game has passed a question; the summary, the CSV, a
// new code, an edit, removing the pupil; Vietnamese; a phone's width; and a
// forged request from another site, which must change nothing.
//
//   node teach_page.mjs MOLARION_CLOUD SHOTS_FOLDER
//
// Exits 77 (skipped) only when no Chromium is installed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

import { call, startCloud } from "./cloud.mjs";
import { chromium, puppeteer, report } from "./chromium.mjs";

const [cloudBinary, shots] = process.argv.slice(2);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "molarion-teach-"));
const store = path.join(scratch, "cloud.sqlite");
const accessLog = path.join(scratch, "access.log");
fs.mkdirSync(shots, { recursive: true });
let server, browser, forger;
const { step, done, failed } = report();

// The real server on a free port, on a store of its own.
async function startServer() {
  server = startCloud(cloudBinary, ["--sqlite", store, "--access-log", accessLog]);
  return server.port;
}

// A page of another site (localhost is not the site 127.0.0.1 is) whose form
// posts to the teacher's routes, as a forger's would.
function startForger(target) {
  const page = `<!doctype html><form id="f" method="POST" enctype="text/plain"
    action="${target}/teach/api/classes"><input name='{"name":"Forged","x":"' value='"}'></form>
    <script>document.getElementById("f").submit()</script>`;
  forger = http.createServer((req, res) => {
    res.setHeader("Content-Type", "text/html");
    res.end(page);
  });
  return new Promise((resolve) => forger.listen(0, "127.0.0.1", () => resolve(forger.address().port)));
}

async function shot(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file, fullPage: true });
  console.log(`screenshot ${file}`);
}

async function typeInto(page, selector, text) {
  await page.focus(selector);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.type(text);
}

// Opens the first class of the list by keyboard; waits for its table.
async function openFirstClass(page, rows) {
  await visible(page, "#class-list button");
  await page.focus("#class-list button");
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => document.querySelectorAll("#progress tbody tr").length === n, {}, rows);
}

const visible = (page, selector) =>
  page.waitForFunction((s) => { const e = document.querySelector(s); return e && !e.closest("[hidden]"); }, {}, selector);

try {
  const port = await startServer();
  const base = `http://127.0.0.1:${port}`;

  // A teacher (the administrator grants the role) and a pupil.
  assert.equal((await call(base, "POST", "/v1/accounts", { email: "teacher@school.example", password: "secret1" })).status, 200);
  execFileSync(cloudBinary, ["admin", "grant-teacher", "teacher@school.example", "--sqlite", store]);
  const ann = (await call(base, "POST", "/v1/accounts", { email: "ann@school.example", password: "secret1" })).body;
  assert.ok(ann.accessToken);

  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--lang=en-GB"],
  });
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("dialog", (d) => d.accept());
  await page.setViewport({ width: 1280, height: 900 });

  const answer = await page.goto(base + "/teach", { waitUntil: "networkidle0" });
  const csp = answer.headers()["content-security-policy"];
  assert.match(csp, /script-src 'self'/);
  assert.doesNotMatch(csp, /unsafe-inline/);
  await visible(page, "#sign-in-form");
  step("the page loads under its Content-Security-Policy and asks for a sign-in");

  // Sign in by keyboard: the address has the focus, Tab to the password, Enter.
  assert.equal(await page.evaluate(() => document.activeElement.id), "email");
  await page.keyboard.type("teacher@school.example");
  await page.keyboard.press("Tab");
  await page.keyboard.type("secret1");
  await page.keyboard.press("Enter");
  await visible(page, "#new-class-form");
  const cookies = await browser.cookies();
  const session = cookies.find((c) => c.name === "molarion_teach");
  assert.ok(session, "the session cookie");
  assert.equal(session.httpOnly, true);
  assert.equal(session.sameSite, "Strict");
  assert.equal(await page.evaluate(() => document.cookie), "", "script cannot read the session");
  step("signing in by keyboard gives an HttpOnly SameSite=Strict cookie");

  // A class, made by keyboard.
  await page.focus("#new-class-name");
  await page.keyboard.type("Chemistry 8A");
  await page.keyboard.press("Enter");
  await visible(page, "#class-code");
  await page.waitForFunction(() => document.querySelector("#class-code").textContent.length === 7);
  const code = await page.$eval("#class-code", (e) => e.textContent);
  const classId = await page.$eval("#export", (e) => e.getAttribute("href").split("/")[4]);
  step(`a class is made with the join code ${code}`);

  // An assignment of two questions.
  await typeInto(page, "#assignment-title", "Acids");
  await page.$eval("#assignment-due", (e) => { e.value = "2027-01-08"; });
  await typeInto(page, "#assignment-questions", "2 5");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelectorAll("#assignment-list li").length === 1);
  step("an assignment is set");

  // The pupil's game joins with the code and passes question 2, as the game saves it.
  assert.equal((await call(base, "POST", "/v1/classes/join", { code: code.toLowerCase() }, ann.accessToken)).status, 200);
  const classes = await call(base, "GET", "/v1/classes", undefined, ann.accessToken);
  assert.deepEqual(classes.body.classes[0].assignments[0].questions, [2, 5]);
  assert.equal((await call(base, "PUT", `/v1/documents/user/${ann.userId}`,
                           { fields: { Passed: [2], Hints: "3", Opened: [1] } }, ann.accessToken)).status, 200);

  await page.reload({ waitUntil: "networkidle0" });
  await openFirstClass(page, 1);
  const cells = await page.$$eval("#progress tbody tr:first-child > *", (cs) => cs.map((c) => c.textContent));
  assert.equal(cells[0], "ann@school.example");
  assert.equal(cells[1], "✔", "question 2 passed");
  assert.equal(cells[2], "–", "question 5 not yet");
  assert.equal(cells[3], "3", "hints used");
  const summary = await page.$$eval("#summary li", (ls) => ls.map((l) => l.textContent));
  assert.deepEqual(summary, ["Question 2: passed by 1 of 1", "Question 5: passed by 0 of 1"]);
  assert.equal(await page.$eval("#most-missed", (e) => e.textContent), "Most often missed: 5");
  await shot(page, "teach-class.png");
  step("after a reload the class's table shows the pupil's pass, the hints and the summary");

  // The CSV the export link gives.
  const csv = await page.evaluate(async () => (await fetch(document.querySelector("#export").href)).text());
  assert.match(csv, /^student,hints,last_active,question_2,question_5,Acids\r\nann@school\.example,3,[0-9TZ:-]+,passed,,\r\n$/);
  step("the CSV export holds the table");

  // Vietnamese, then a phone's width, both without sideways scrolling of the page.
  await page.click("#language");
  assert.equal(await page.$eval("h3", (e) => e.textContent), "Học sinh và câu hỏi");
  assert.equal(await page.$eval("html", (e) => e.lang), "vi");
  await shot(page, "teach-class-vi.png");
  // A phone's screen reloads the page; the language chosen stays.
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await openFirstClass(page, 1);
  assert.equal(await page.$eval("html", (e) => e.lang), "vi");
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1), "fits the phone");
  await shot(page, "teach-class-phone.png");
  await page.click("#language");
  await page.setViewport({ width: 1280, height: 900 });
  await openFirstClass(page, 1);
  step("the page speaks Vietnamese and fits a phone");

  // A forged request from another site: the cookie is not sent, and no CSRF token goes with it.
  const forgerPort = await startForger(base);
  const evil = await browser.newPage();
  const forged = evil.waitForResponse((r) => r.url().endsWith("/teach/api/classes"));
  await evil.goto(`http://localhost:${forgerPort}/`);
  const forgedAnswer = await forged;
  assert.ok([401, 403].includes(forgedAnswer.status()), `the forged post was answered ${forgedAnswer.status()}`);
  await evil.close();
  const after = await page.evaluate(async () => (await (await fetch("/teach/api/classes")).json()).classes.length);
  assert.equal(after, 1, "no class was made");
  step(`a forged cross-site post is refused (${forgedAnswer.status()}) and makes nothing`);

  // A new code, an edit of the assignment, the pupil removed.
  await page.focus("#renew-code");
  await page.keyboard.press("Enter");
  await page.waitForFunction((old) => document.querySelector("#class-code").textContent !== old, {}, code);
  assert.equal((await call(base, "POST", "/v1/classes/join", { code }, ann.accessToken)).status, 404, "the old code is dead");
  await page.click("#assignment-list button");
  await page.waitForFunction(() => document.querySelector("#assignment-title").value === "Acids");
  await typeInto(page, "#assignment-title", "Acids and bases");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("#assignment-list li span").textContent.startsWith("Acids and bases"));
  await page.click("#progress tbody button");
  await page.waitForFunction(() => document.querySelectorAll("#progress tbody tr").length === 0);
  assert.equal(await page.$eval("#no-students", (e) => e.hidden), false);
  assert.equal(await page.$eval("#summary", (e) => e.children.length), 0, "no summary of nobody");
  assert.equal(await page.$eval("#most-missed", (e) => e.textContent), "");
  assert.deepEqual((await call(base, "GET", "/v1/classes", undefined, ann.accessToken)).body.classes, []);
  await shot(page, "teach-class-after.png");
  step("renewing the code, editing the assignment and removing the pupil work");

  // Sign out: the cookie's session ends.
  await page.click("#sign-out");
  await visible(page, "#sign-in-form");
  const status = await page.evaluate(async () => (await fetch("/teach/api/classes")).status);
  assert.equal(status, 401);
  step("signing out ends the session");

  assert.deepEqual(problems.filter((p) => !p.includes("401")), [], "no script error and no blocked script");
  const log = fs.readFileSync(accessLog, "utf8");
  assert.ok(!log.includes("ann@school.example") && !log.includes(code), "the access log names no pupil and no code");
  step("no script errors; the access log names no pupil's address");

  done();
} catch (e) {
  failed(e);
} finally {
  if (browser) await browser.close();
  if (forger) forger.close();
  if (server) server.kill("SIGTERM");
  fs.rmSync(scratch, { recursive: true, force: true });
}
