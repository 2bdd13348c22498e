// The real molarion-cloud for a browser test, on 127.0.0.1 at any free
// port, with the quick password cost; `port` is a promise of its port.
import { spawn } from "node:child_process";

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

// One JSON request to the server at `origin` (with a bearer token when
// given): its status and its parsed body ({} when it has none).
export async function call(origin, method, route, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = "Bearer " + token;
  const r = await fetch(origin + route, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: r.status, body: await r.json().catch(() => ({})) };
}
