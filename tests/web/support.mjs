// What the server tests share: their arguments, skipping when a tool is missing, a lighttpd
// on 127.0.0.1 and a free port that always stops, the command line's output for a source,
// and requests to the handler.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync,
  readFileSync }
  from "node:fs";
import net from "node:net";
import path from "node:path";

/// The options every test gets from CTest: --cgi, --tarvik, --source-dir, --docroot, --work.
export function testArguments() {
  const args = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i + 1 < argv.length; i += 2) args[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const name of ["cgi", "tarvik", "source-dir", "docroot", "work"]) {
    if (!args[name]) fail(`missing --${name}`);
  }
  mkdirSync(args.work, { recursive: true });
  return args;
}

export function fail(message) {
  console.error(`FAILED: ${message}`);
  process.exit(1);
}

/// Ends the test as skipped (77) when a tool is missing, or as failed when
/// TARVIK_REQUIRE_TOOLS=1 says every tool must be there.
export function needTools(missing) {
  if (missing.length === 0) return;
  const message = `missing: ${missing.join(", ")} (bash tests/install_deps.sh installs them)`;
  if (process.env.TARVIK_REQUIRE_TOOLS === "1") fail(message);
  console.log(`SKIPPED: ${message}`);
  process.exit(77);
}

export function onPath(tool) {
  return (process.env.PATH ?? "").split(":").some((dir) => existsSync(path.join(dir, tool)));
}

/// Skips (or fails) unless lighttpd and the built page are there, and whatever `more` lists
/// as missing.
export function needServerTools(args, more = []) {
  needTools([
    ...(onPath("lighttpd") ? [] : ["lighttpd"]),
    ...(existsSync(path.join(args.docroot, "index.html")) ? [] : ["the built page"]),
    ...more,
  ]);
}

/// A page test in headless Chromium (Debian's, driven by playwright-core): skips (or fails)
/// unless lighttpd, the built page, Chromium, playwright-core and whatever `more` lists as
/// missing are there. `launch()` starts the browser; `watch(page, name)` keeps what the page
/// reports as an error or a warning; `check(ok, what)` and `problems` gather what is wrong;
/// `finish()` fails the test with all of it, the page's reports among them.
export async function browserTest(args, more = []) {
  const chromium = "/usr/bin/chromium";
  const playwright = path.join(args["source-dir"], "web", "node_modules", "playwright-core",
                               "index.mjs");
  needServerTools(args, [
    ...(existsSync(chromium) ? [] : ["chromium"]),
    ...(existsSync(playwright) ? [] : ["web/node_modules (playwright-core)"]),
    ...more,
  ]);
  const { chromium: launcher } = await import(playwright);
  const problems = [];
  const consoleErrors = [];
  return {
    problems,
    check: (ok, what) => { if (!ok) problems.push(what); },
    watch(page, name) {
      page.on("console", (message) => {
        if (message.type() === "error" || message.type() === "warning") {
          consoleErrors.push(`${name}: console ${message.type()}: ${message.text()}`);
        }
      });
      page.on("pageerror", (error) => consoleErrors.push(`${name}: ${error.message}`));
    },
    launch: () => launcher.launch({ executablePath: chromium, args: ["--no-sandbox"] }),
    finish() {
      problems.push(...consoleErrors);
      if (problems.length > 0) fail(`${problems.length} problems:\n  ${problems.join("\n  ")}`);
    },
  };
}

/// Stops the test, and with it every server it started, after `ms` milliseconds.
export function deadline(ms, what) {
  const timer = setTimeout(() => fail(`${what} took longer than ${ms} ms`), ms);
  timer.unref();
}

const servers = new Set();
process.on("exit", () => {
  for (const server of servers) server.kill("SIGKILL");
});
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => process.exit(1));
}

/// A port that nothing listens on now (the server is started on it at once).
export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.unref();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("connect", () => { socket.destroy(); resolve(true); });
    socket.on("error", () => resolve(false));
  });
}

/// Starts lighttpd with the online assembler's configuration on 127.0.0.1 and a free port.
/// `settings` are the handler's limits (TARVIK_WEB_CPU_MS and the rest). The run directory
/// (log, upload buffers, lock file, the server's TMPDIR) is private and goes when the server
/// stops.
export async function startServer(args, settings = {}) {
  const conf = path.join(args["source-dir"], "web", "lighttpd_conf.sh");
  for (let attempt = 0; attempt < 5; attempt++) {
    const rundir = mkdtempSync(path.join(args.work, "server-"));
    mkdirSync(path.join(rundir, "upload"), { mode: 0o700 });
    mkdirSync(path.join(rundir, "tmp"), { mode: 0o700 });
    const port = await freePort();
    const env = { ...process.env, ...settings };
    const written = spawnSync("bash", [conf, String(port), path.resolve(args.docroot),
                                       path.resolve(args.cgi), rundir], { env });
    if (written.status !== 0) fail(`lighttpd_conf.sh: ${written.stderr}`);
    writeFileSync(path.join(rundir, "lighttpd.conf"), written.stdout);
    const child = spawn("lighttpd", ["-D", "-f", path.join(rundir, "lighttpd.conf")], {
      stdio: ["ignore", "ignore", "pipe"],
      env: { ...env, TMPDIR: path.join(rundir, "tmp") },
    });
    servers.add(child);
    let exited = false;
    const done = new Promise((resolve) => child.on("exit", () => { exited = true; resolve(); }));
    for (let i = 0; i < 200 && !exited; i++) {
      if (await canConnect(port)) {
        const url = `http://127.0.0.1:${port}/`;
        const stop = async () => {
          child.kill("SIGINT");
          await done;
          servers.delete(child);
          rmSync(rundir, { recursive: true, force: true });
        };
        return { url, port, rundir, child, stop, alive: () => !exited };
      }
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    child.kill("SIGKILL");
    await done;
    servers.delete(child);
    rmSync(rundir, { recursive: true, force: true });
  }
  fail("lighttpd did not start");
}

/// Opens `count` connections to the server on `port` from 127.0.0.1 that send a request's
/// header a byte a second and never end it, as a slow attacker does: `padding` long header
/// bytes, and a pause of `pause` ms after every 500 connections opened. Returns once all are
/// open, or after 10 s: `connected` counts those the server took, `stopDripping()` stops their
/// bytes, `close()` stops them and closes every connection.
export async function slowConnections(port, count, { padding = 200, pause = 50 } = {}) {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const header = "POST /api/assemble HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + "a".repeat(padding);
  const sockets = [];
  let connected = 0;
  let drip;
  const stopDripping = () => clearInterval(drip);
  const close = () => {
    stopDripping();
    for (const socket of sockets) socket.destroy();
  };
  try {
    for (let i = 0; i < count; i++) {
      const socket = net.connect({ port, host: "127.0.0.1" }, () => {
        connected++;
        socket.write("P");
      });
      socket.on("error", () => {});
      sockets.push(socket);
      if (i % 500 === 499) await sleep(pause);
    }
    let sent = 1;
    drip = setInterval(() => {
      for (const socket of sockets) if (!socket.destroyed) socket.write(header[sent % header.length]);
      sent++;
    }, 1000);
    for (let i = 0; i < 200 && connected < count; i++) await sleep(50);
  } catch (error) {
    close();
    throw error;
  }
  return { get connected() { return connected; }, stopDripping, close };
}

/// Files left in a directory tree (directories themselves do not count).
export function filesIn(dir) {
  if (!existsSync(dir)) return [];
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...filesIn(full)); else found.push(full);
  }
  return found;
}

/// What the command line writes for `source`: the object as -cgi mode writes it (the records
/// after the banner for hex, the file "stdout" otherwise), and the listing, error stream and
/// exit status of a plain run with the same -F and -A, and the options of `extra`.
export function commandLine(args, source, format, argument, extra = []) {
  // Room for the largest error stream a source within the request limit makes.
  const maxBuffer = 64 * 1024 * 1024;
  const dir = mkdtempSync(path.join(args.work, "cli-"));
  try {
    const options = [`-F${format}`];
    if (argument !== null && argument !== undefined) options.push(`-A${argument}`);
    options.push(...extra);
    const sourceFile = path.join(dir, "prog.asm");
    writeFileSync(sourceFile, source);
    const cgi = spawnSync(args.tarvik, ["-cgi", ...options, "prog"], { cwd: dir, maxBuffer });
    let object;
    if (format === "hex") {
      const lines = cgi.stdout.toString("latin1").split("\n");
      object = Buffer.from(lines.slice(5).join("\n"), "latin1");
    } else {
      object = readFileSync(path.join(dir, "stdout"));
    }
    writeFileSync(sourceFile, source);
    const run = spawnSync(args.tarvik, [...options, "prog"], { cwd: dir, maxBuffer });
    const listingFile = path.join(dir, "prog.lst");
    return {
      object: object.toString("utf8"),
      listing: existsSync(listingFile) ? readFileSync(listingFile).toString("utf8") : "",
      messages: run.stderr.toString("utf8"),
      status: run.status,
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/// Posts a request to the handler; `body` is an object (sent as JSON) or a string as it is.
export async function post(url, body, headers = { "Content-Type": "application/json" }) {
  const started = performance.now();
  const response = await fetch(new URL("api/assemble", url), {
    method: "POST",
    headers,
    body: typeof body === "string" ? body : JSON.stringify(body),
  });
  const text = await response.text();
  const elapsed = performance.now() - started;
  let json = null;
  try { json = JSON.parse(text); } catch (_) { /* checked by the caller */ }
  return { status: response.status, headers: response.headers, text, json, elapsed };
}

/// The differences between an answer and the command line's output, as text; empty when none.
export function compareWithCommandLine(answer, expected) {
  const problems = [];
  if (answer.status !== 200 || !answer.json) return [`status ${answer.status}: ${answer.text}`];
  for (const [field, want] of [["object", expected.object], ["listing", expected.listing],
                               ["messages", expected.messages]]) {
    if (answer.json[field] !== want) {
      problems.push(`${field} differs: got ${JSON.stringify(answer.json[field]).slice(0, 200)}` +
                    ` want ${JSON.stringify(want).slice(0, 200)}`);
    }
  }
  if (answer.json.exit_status !== expected.status) {
    problems.push(`exit status ${answer.json.exit_status}, want ${expected.status}`);
  }
  return problems;
}

/// The headers every answer of the server carries.
export function securityProblems(headers, json) {
  const problems = [];
  const policy = headers.get("content-security-policy") ?? "";
  if (!policy.includes("default-src 'none'")) problems.push(`CSP: "${policy}"`);
  if (/unsafe-inline|unsafe-eval/.test(policy)) problems.push(`CSP allows inline: "${policy}"`);
  if (headers.get("x-content-type-options") !== "nosniff") problems.push("no nosniff");
  if (json && headers.get("content-type") !== "application/json") {
    problems.push(`content type ${headers.get("content-type")}`);
  }
  return problems;
}

export function examples(args) {
  const dir = path.join(args["source-dir"], "examples");
  return readdirSync(dir).filter((f) => f.endsWith(".asm")).sort()
    .map((file) => ({ file, source: readFileSync(path.join(dir, file), "utf8") }));
}

export const formats = ["hex", "srec2", "srec3", "srec4", "tdr", "byte", "od"];

/// Sends `text` as it is on a new connection from `localAddress` (a loopback address, so that
/// the server sees another client) and reads the answer until the server closes or the
/// answer is complete. Resolves to { status, headers (names in lower case), body (a Buffer),
/// elapsed }; status 0 when no answer came within `ms`.
export function rawRequest(port, text, { localAddress = "127.0.0.1", ms = 5000 } = {}) {
  return new Promise((resolve) => {
    const started = performance.now();
    const chunks = [];
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      socket.destroy();
      resolve({ ...parseAnswer(Buffer.concat(chunks)), elapsed: performance.now() - started });
    };
    const socket = net.connect({ port, host: "127.0.0.1", localAddress }, () => socket.write(text));
    // The head is parsed once; after it only the body's bytes are counted.
    let received = 0;
    let expected = -1;
    socket.on("data", (data) => {
      chunks.push(data);
      received += data.length;
      if (expected < 0) {
        const answer = parseAnswer(Buffer.concat(chunks));
        if (answer.status === 0) return;
        expected = received - answer.body.length + (answer.complete || answer.headers.has("content-length")
          ? Number(answer.headers.get("content-length")) : Infinity);
      }
      if (received >= expected) finish();
    });
    socket.on("close", finish);
    socket.on("error", finish);
    setTimeout(finish, ms).unref();
  });
}

function parseAnswer(bytes) {
  const end = bytes.indexOf("\r\n\r\n");
  if (end < 0) return { status: 0, headers: new Map(), body: Buffer.alloc(0), complete: false };
  const lines = bytes.subarray(0, end).toString("latin1").split("\r\n");
  const status = Number((lines[0].match(/^HTTP\/1\.[01] (\d{3})/) ?? [])[1] ?? 0);
  const headers = new Map();
  for (const line of lines.slice(1)) {
    const colon = line.indexOf(":");
    if (colon > 0) headers.set(line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim());
  }
  const body = bytes.subarray(end + 4);
  const length = headers.has("content-length") ? Number(headers.get("content-length")) : -1;
  return { status, headers, body, complete: length >= 0 && body.length >= length };
}

/// A POST of `body` (an object, sent as JSON) from `localAddress`, as post() answers it.
export async function postFrom(port, localAddress, body, ms = 10000) {
  const text = JSON.stringify(body);
  const answer = await rawRequest(port,
    "POST /api/assemble HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
    `Content-Length: ${Buffer.byteLength(text)}\r\nConnection: close\r\n\r\n${text}`,
    { localAddress, ms });
  let json = null;
  try { json = JSON.parse(answer.body.toString("utf8")); } catch (_) { /* checked by the caller */ }
  return { ...answer, json, text: answer.body.toString("utf8") };
}

/// Bytes in the files of a directory tree.
export function bytesIn(dir) {
  return filesIn(dir).reduce((sum, file) => {
    try { return sum + statSync(file).size; } catch (_) { return sum; }
  }, 0);
}

/// The handler processes that a server runs now.
export function handlerPids(server) {
  const ps = spawnSync("ps", ["-o", "pid=", "--ppid", String(server.child.pid)]);
  return ps.stdout.toString().trim().split("\n").map((l) => l.trim()).filter((l) => l !== "")
    .map(Number);
}
