// What the browser tests start from: Debian's Chromium (or
// $MOLARION_CHROMIUM) and puppeteer-core. A missing Chromium skips the test
// (exit 77); a missing puppeteer-core fails it.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

export const chromium = process.env.MOLARION_CHROMIUM || "/usr/bin/chromium";
if (!fs.existsSync(chromium)) {
  console.log(`SKIP: no Chromium at ${chromium} (scripts/setup installs Debian's chromium package)`);
  process.exit(77);
}
let loaded;
try {
  loaded = (await import("puppeteer-core")).default;
} catch (e) {
  console.error("puppeteer-core is not installed: run scripts/setup (npm ci in tests/browser)");
  process.exit(1);
}
export const puppeteer = loaded;

// The first line of `lines` (a page's console, as it grows) that matches
// `pattern`; fails once `problems` (the page's errors) has one, or after
// `timeout` ms (a hang check, not a measure).
export async function waitForLine(lines, problems, pattern, what, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const line = lines.find((l) => pattern.test(l));
    if (line) return line;
    if (problems.length) throw new Error(`the page failed while waiting for ${what}: ${problems.join("; ")}`);
    if (Date.now() > end) throw new Error(`no ${what} in the console after ${timeout} ms:\n${lines.join("\n")}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The page's folder on a free loopback port, cross-origin isolated as a
// threaded page must be; `isolated` false serves it without the two headers.
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".css": "text/css", ".svg": "image/svg+xml" };
export function servePage(pageFolder, isolated) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(pageFolder, path.normalize(name));
    if (!file.startsWith(pageFolder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream" };
    if (isolated) {
      headers["Cross-Origin-Opener-Policy"] = "same-origin";
      headers["Cross-Origin-Embedder-Policy"] = "require-corp";
    }
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A browser test's report: `step` prints "ok N - name" for each step done,
// `done` the last line of a run that got through, `failed` the error and the
// last line of one that did not (and sets the exit status).
export function report() {
  let passed = 0;
  return {
    step(name) {
      passed += 1;
      console.log(`ok ${passed} - ${name}`);
    },
    done() {
      console.log(`${passed} passed, 0 failed`);
    },
    failed(e) {
      console.error(e);
      console.log(`${passed} passed, 1 failed`);
      process.exitCode = 1;
    },
  };
}
