// What both browser tests start from: Debian's Chromium (or
// $MOLARION_CHROMIUM) and puppeteer-core. A missing Chromium skips the test
// (exit 77); a missing puppeteer-core fails it.
import fs from "node:fs";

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
