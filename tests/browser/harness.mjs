// What the browser tests share: Debian's Chromium with puppeteer-core (the
// test is skipped, status 77, only when no Chromium is installed) and the
// real molarion-cloud on a free loopback port.
import { spawn } from "node:child_process";
import fs from "node:fs";

export const chromium = process.env.MOLARION_CHROMIUM || "/usr/bin/chromium";

export async function loadPuppeteer() {
  if (!fs.existsSync(chromium)) {
    console.log(`SKIP: no Chromium at ${chromium} (scripts/setup installs Debian's chromium package)`);
    process.exit(77);
  }
  try {
    return (await import("puppeteer-core")).default;
  } catch (e) {
    console.error("puppeteer-core is not installed: run scripts/setup (npm ci in tests/browser)");
    process.exit(1);
  }
}

// molarion-cloud with `args` on 127.0.0.1, any free port; `port` is a
// promise of the port it listens on.
export function startCloud(binary, args) {
  const server = spawn(binary, ["--listen", "127.0.0.1:0", "--password-cost", "minimum", "--threads", "4", ...args]);
  server.stderr.on("data", (d) => process.stderr.write(d));
  server.port = new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/listening on 127\.0\.0\.1:(\d+)/);
      if (m) resolve(Number(m[1]));
    });
    server.on("exit", (code) => reject(new Error(`molarion-cloud ended with ${code}`)));
  });
  return server;
}
