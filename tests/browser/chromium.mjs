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
