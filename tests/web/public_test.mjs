// The server as a hostile client meets it, through lighttpd on 127.0.0.1 and a free port.
// Each part stands for one way a public deployment was taken down or leaked:
//   paths        nothing but the page and the endpoint is served, however the path is spelt
//   connections  idle connections are dropped, thousands of slow ones leave room for others,
//                the handlers that assemble at once are bounded, per client and in total
//   unread       answers that no client reads are not spooled to disk and end in time
//   cost         the worst sources within the request limit are answered fast and under the
//                answer limit, and a run whose client has gone stops
//   errors       every error lighttpd finds itself is answered in JSON with the API's headers
//   identity     started as root, neither the server nor the handler runs as root, and the
//                handler has no environment beyond the CGI variables and its settings
// Run as: node public_test.mjs [--part NAME] with the usual options; the test command runs
// every part, with the descriptor limit raised for the slow connections.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import {
  bytesIn, deadline, fail, handlerPids, needServerTools, postFrom, rawRequest, securityProblems,
  slowConnections, startServer, testArguments,
} from "./support.mjs";

const args = testArguments();
needServerTools(args);
deadline(280000, "the public server test");

const problems = [];
const report = (part, problem) => problems.push(`${part}: ${problem}`);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const good = { source: ".org 0\nstart: mov a, #1\nsjmp start\n", format: "hex" };

/// A source of `lines` symbol definitions: a long run for a server that takes a large body.
function heavySource(lines) {
  const parts = [];
  for (let i = 0; i < lines; i++) parts.push(`.equ s${i}, 1\n`);
  return parts.join("");
}

/// Whether an answer is the handler's JSON refusal with the API's headers.
function refusalProblems(answer, status, code) {
  const found = [];
  if (answer.status !== status) found.push(`status ${answer.status}, want ${status}`);
  let json = null;
  try { json = JSON.parse(answer.body.toString("utf8")); } catch (_) { found.push("not JSON"); }
  if (json && (json.error?.status !== status || (code && json.error?.code !== code))) {
    found.push(`answer ${answer.body.toString("utf8").slice(0, 200)}`);
  }
  const headers = { get: (name) => answer.headers.get(name) ?? null };
  found.push(...securityProblems(headers, true));
  if (answer.headers.get("cache-control") !== "no-store") found.push("no Cache-Control: no-store");
  if (answer.headers.get("referrer-policy") !== "no-referrer") found.push("no Referrer-Policy");
  return found;
}

const get = (target) => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;

async function paths() {
  const server = await startServer(args);
  try {
    const handler = path.resolve(args.cgi);
    const docroot = path.resolve(args.docroot);
    const log = path.join(server.rundir, "error.log");
    const targets = [
      "/api/assemble/", "/api/assemble/x", "/api/assemble%2f", "/api/assemble%2F",
      "/api/assemble%2fx", "/api/assemble/.", "/api/assemble//", "/api/assemble/%2e",
      "/api/assemble%00", "/api/assemble%20", "/api/assemble.", "/api/assemblex",
      "/api/assemble;x", "/api/assemble/tarvik_web_cgi", "/api/", "/api", "/API/assemble/",
      "/tarvik_web_cgi", "/lighttpd.conf", "/error.log", "/handlers.lock", "/upload/",
      "/../lighttpd.conf", "/%2e%2e/lighttpd.conf", "/..%2flighttpd.conf",
      "/CMakeCache.txt", "/../CMakeCache.txt", "/../../CMakeCache.txt",
      "/%2e%2e%2f%2e%2e%2fCMakeCache.txt", "/index.html/..%2f..%2f..%2fCMakeCache.txt",
      "//etc/passwd", "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
      handler, `${handler}/`, path.join(server.rundir, "lighttpd.conf"), log,
      path.relative(docroot, path.join(server.rundir, "lighttpd.conf")).replace(/^/, "/"),
      path.relative(docroot, handler).replace(/^/, "/"),
    ];
    // What may never appear in an answer: the handler's binary, the configuration, the log,
    // the build tree's cache, a system file.
    const secrets = ["\x7fELF", "server.port", "server started", "CMAKE_", "root:x:0:0"];
    for (const target of targets) {
      for (const method of ["GET", "POST", "HEAD"]) {
        const text = method === "POST"
          ? `POST ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n` +
            `Content-Length: ${JSON.stringify(good).length}\r\nConnection: close\r\n\r\n` +
            JSON.stringify(good)
          : `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;
        const answer = await rawRequest(server.port, text);
        const body = answer.body.toString("latin1");
        const what = `${method} ${target}`;
        for (const secret of secrets) {
          if (body.includes(secret)) report("paths", `${what} answered with ${JSON.stringify(secret)}`);
        }
        if (answer.status === 200 || answer.status === 0) {
          report("paths", `${what}: status ${answer.status}`);
        } else if (method !== "HEAD") {
          const found = refusalProblems(answer, answer.status);
          if (found.length > 0) report("paths", `${what}: ${found.join("; ")}`);
        }
      }
    }
    // The page itself is served.
    const page = await rawRequest(server.port, get("/"));
    if (page.status !== 200 || !page.body.toString().includes("<html")) {
      report("paths", `the page: status ${page.status}`);
    }
  } finally {
    await server.stop();
  }
}

/// The descriptors this process may open.
function descriptorLimit() {
  return Number(spawnSync("sh", ["-c", "ulimit -n"]).stdout.toString().trim());
}

async function connections() {
  // A connection that stops sending in the middle of its header is dropped.
  const quick = await startServer(args, { TARVIK_WEB_READ_IDLE_S: "2" });
  try {
    const started = performance.now();
    const closed = await new Promise((resolve) => {
      const socket = net.connect(quick.port, "127.0.0.1", () => socket.write("POST /api/assem"));
      socket.on("close", () => resolve(performance.now() - started));
      socket.on("error", () => {});
      setTimeout(() => { socket.destroy(); resolve(null); }, 8000).unref();
    });
    if (closed === null) report("connections", "an idle connection was still open after 8 s");
    console.log(`an idle connection was dropped after ${closed === null ? "-" : closed.toFixed(0)} ms`);
  } finally {
    await quick.stop();
  }

  // 5,000 connections from one address that send their header a byte a second.
  const SLOW = 5000;
  if (descriptorLimit() < SLOW + 200) {
    report("connections", `this process may open only ${descriptorLimit()} descriptors`);
    return;
  }
  const server = await startServer(args);
  let slow;
  try {
    slow = await slowConnections(server.port, SLOW);
      const probe = await postFrom(server.port, "127.0.0.2", good, 5000);
    const page = await rawRequest(server.port, get("/"), { localAddress: "127.0.0.3", ms: 5000 });
    slow.stopDripping();
    console.log(`${slow.connected} slow connections open; a request answered ${probe.status} in ` +
                `${probe.elapsed.toFixed(0)} ms, the page ${page.status} in ${page.elapsed.toFixed(0)} ms`);
    if (slow.connected < SLOW) report("connections", `only ${slow.connected} of ${SLOW} slow connections were taken`);
    if (probe.status !== 200 || probe.elapsed > 1000) {
      report("connections", `beside the slow connections: status ${probe.status} in ${probe.elapsed.toFixed(0)} ms`);
    }
    if (page.status !== 200 || page.elapsed > 1000) {
      report("connections", `the page beside them: status ${page.status} in ${page.elapsed.toFixed(0)} ms`);
    }
  } finally {
    slow?.close();
    await server.stop();
  }

  // The handlers that assemble at once: two per client, two in all, a short wait for a place.
  const bounded = await startServer(args, {
    TARVIK_WEB_HANDLERS: "2", TARVIK_WEB_HANDLERS_PER_CLIENT: "2", TARVIK_WEB_QUEUE_MS: "100",
    TARVIK_WEB_MAX_REQUEST_BYTES: "8000000", TARVIK_WEB_CPU_MS: "30000",
    TARVIK_WEB_MAX_RESPONSE_BYTES: "100000000",
  });
  try {
    const heavy = { source: heavySource(300000), format: "hex" };
    const oneClient = await Promise.all([1, 2, 3].map(() => postFrom(bounded.port, "127.0.0.9", heavy, 60000)));
    const statuses = oneClient.map((a) => a.status).sort();
    if (statuses.join() !== "200,200,429" ||
        !oneClient.some((a) => a.json?.error?.code === "too_many_requests")) {
      report("connections", `three at once from one client: ${statuses.join()}`);
    }
    const clients = await Promise.all(["127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"]
      .map((address) => postFrom(bounded.port, address, heavy, 60000)));
    const busy = clients.filter((a) => a.status === 503 && a.json?.error?.code === "busy").length;
    const done = clients.filter((a) => a.status === 200).length;
    console.log(`three at once from one client: ${statuses.join()}; four clients at once with ` +
                `two places: ${done} answered, ${busy} busy`);
    // Whether a request finds both places taken depends on how fast the others run; that a
    // full server answers busy is tested with its places held (cgi_test.cpp).
    if (done < 2 || busy + done !== 4) {
      report("connections", `four clients, two places: ${clients.map((a) => `${a.status} ${a.text.slice(0, 120)}`).join(" | ")}`);
    }
    for (const answer of [...oneClient, ...clients]) {
      const found = securityProblems({ get: (n) => answer.headers.get(n) ?? null }, true);
      if (found.length > 0) report("connections", found.join("; "));
    }
  } finally {
    await bounded.stop();
  }
}

async function unread() {
  // 100 clients, each from its own address, ask for a large answer and never read it.
  const CLIENTS = 100;
  const server = await startServer(args, { TARVIK_WEB_TIME_LIMIT_S: "3" });
  const sockets = [];
  try {
    // The largest answer found (4.3 MB), more than the kernel's socket buffers take.
    const source = ".equ x, 300\n.org 0\n" + ".db x,x,x,x,x,x,x,x\n".repeat(8000);
    const body = JSON.stringify({ source, format: "byte" });
    // The server buffers a large request body in a file for as long as its request lasts;
    // an answer is never written to disk. So the bound is the bodies themselves.
    const bound = CLIENTS * body.length;
    const request = "POST /api/assemble HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
      `Content-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n${body}`;
    for (let i = 0; i < CLIENTS; i++) {
      const socket = net.connect({ port: server.port, host: "127.0.0.1",
                                   localAddress: `127.0.2.${i + 1}` }, () => {
        socket.write(request);
        socket.pause();
      });
      socket.on("error", () => {});
      sockets.push(socket);
    }
    await sleep(2000);
    const held = bytesIn(path.join(server.rundir, "upload")) + bytesIn(path.join(server.rundir, "tmp"));
    const rss = Number(spawnSync("ps", ["-o", "rss=", "-p", String(server.child.pid)]).stdout) * 1024;
    console.log(`${CLIENTS} clients that do not read: ${held} bytes on disk (bound ${bound}), the server's ` +
                `memory ${(rss / 1048576).toFixed(1)} MiB, ${handlerPids(server).length} handlers waiting`);
    if (held >= bound) report("unread", `${held} bytes spooled to disk (bound ${bound})`);
    if (rss >= 64 * 1048576) report("unread", `the server holds ${rss} bytes of memory`);
    // The handlers end at their time limit although nobody reads.
    for (let i = 0; i < 60 && handlerPids(server).length > 0; i++) await sleep(100);
    if (handlerPids(server).length > 0) report("unread", "handlers still wait after their time limit");
    const probe = await postFrom(server.port, "127.0.0.2", good);
    if (probe.status !== 200) report("unread", `afterwards: status ${probe.status}`);
  } finally {
    for (const socket of sockets) socket.destroy();
    await server.stop();
  }
}

async function cost() {
  const server = await startServer(args);
  try {
    const limit = 6 * 1024 * 1024;
    const worst = [
      ["a division by zero 64,000 times on one line", ".org 0\n.db " + Array(64000).fill("1/0").join(",") + "\n", "hex"],
      // The largest answer found: a warning for each of 64 KiB of bytes, in the longest format.
      ["a value over 8 bits, eight a line", ".equ x, 300\n.org 0\n" + ".db x,x,x,x,x,x,x,x\n".repeat(8000), "byte"],
      ["empty lines", ".org 0\n" + "\n".repeat(130000), "hex"],
      ["a 200 kB line of control characters", ".org 0\n;" + "\x01".repeat(40000) + "\n", "od"],
    ];
    for (const [what, source, format] of worst) {
      const answer = await postFrom(server.port, "127.0.0.2", { source, format }, 20000);
      console.log(`${what}: status ${answer.status}, ${answer.body.length} bytes in ` +
                  `${answer.elapsed.toFixed(0)} ms, ${answer.json?.diagnostics?.length} records`);
      if (answer.status !== 200) report("cost", `${what}: status ${answer.status} ${answer.text.slice(0, 200)}`);
      if (answer.body.length >= limit) report("cost", `${what}: ${answer.body.length} bytes`);
      if (answer.elapsed > 2000) report("cost", `${what}: ${answer.elapsed.toFixed(0)} ms`);
      const records = answer.json?.diagnostics ?? [];
      if (records.length > 1001) report("cost", `${what}: ${records.length} records`);
    }
    // Errors stop being shown after 50, in the records and the messages alike; warnings are
    // capped at 1,000 records.
    const many = await postFrom(server.port, "127.0.0.2", { source: worst[0][1], format: "hex" });
    const last = many.json?.diagnostics?.at(-1);
    if (many.json?.diagnostics?.length !== 51 || last?.message !== "63950 more errors not shown" ||
        many.json?.messages?.split("\n").length !== 52) {
      report("cost", `the capped errors: ${many.json?.diagnostics?.length}, last ${JSON.stringify(last)}`);
    }
    const warned = await postFrom(server.port, "127.0.0.2",
                                  { source: ".org 0\n.db " + Array(64000).fill("010").join(",") + "\n",
                                    format: "hex" }, 20000);
    const lastWarning = warned.json?.diagnostics?.at(-1);
    if (warned.json?.diagnostics?.length !== 1001 ||
        lastWarning?.message !== "63000 more diagnostics are not shown" ||
        warned.json?.messages?.split("\n").length !== 64001 || warned.body.length >= limit) {
      report("cost", `the capped warnings: ${warned.json?.diagnostics?.length}, last ${JSON.stringify(lastWarning)}`);
    }
  } finally {
    await server.stop();
  }

  // A client that goes away while its run goes on: the run stops with it.
  const big = await startServer(args, { TARVIK_WEB_MAX_REQUEST_BYTES: "80000000",
                                        TARVIK_WEB_CPU_MS: "60000", TARVIK_WEB_TIME_LIMIT_S: "60",
                                        TARVIK_WEB_MEMORY_MB: "4096" });
  try {
    const body = JSON.stringify({ source: heavySource(3000000), format: "hex" });
    const socket = net.connect(big.port, "127.0.0.1", () => {
      socket.write("POST /api/assemble HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                   `Content-Length: ${body.length}\r\n\r\n`);
      socket.write(body);
    });
    socket.on("error", () => {});
    let running = [];
    for (let i = 0; i < 200 && running.length === 0; i++) {
      await sleep(20);
      running = handlerPids(big);
    }
    // The run takes seconds (3,000,000 symbols); its client leaves soon after it starts.
    await sleep(300);
    socket.destroy();
    const gone = performance.now();
    while (handlerPids(big).length > 0 && performance.now() - gone < 5000) await sleep(10);
    const took = performance.now() - gone;
    console.log(`a run whose client went away: ${running.length} handler, gone after ${took.toFixed(0)} ms`);
    if (running.length === 0) report("cost", "the long run was never seen running");
    if (took > 1000) report("cost", `the run went on for ${took.toFixed(0)} ms after its client went away`);
  } finally {
    await big.stop();
  }
}

async function errors() {
  const head = "Host: 127.0.0.1\r\nContent-Type: application/json\r\n";
  const rows = [
    ["Content-Length: abc", `POST /api/assemble HTTP/1.1\r\n${head}Content-Length: abc\r\n\r\n`, 400, "bad_request"],
    ["Content-Length: -1", `POST /api/assemble HTTP/1.1\r\n${head}Content-Length: -1\r\n\r\n`, 400, "bad_request"],
    ["Content-Length: +5", `POST /api/assemble HTTP/1.1\r\n${head}Content-Length: +5\r\n\r\nnop\r\n`, 400, "bad_request"],
    ["two Content-Lengths", `POST /api/assemble HTTP/1.1\r\n${head}Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}`, 400, "bad_request"],
    ["no Content-Length", `POST /api/assemble HTTP/1.1\r\n${head}\r\n`, 411, "length_required"],
    ["method FOO", `FOO /api/assemble HTTP/1.1\r\n${head}\r\n`, 501, "not_implemented"],
    ["method post", `post /api/assemble HTTP/1.1\r\n${head}\r\n`, 501, "not_implemented"],
    ["CONNECT", `CONNECT /api/assemble HTTP/1.1\r\n${head}\r\n`, 405, "method_not_allowed"],
    ["GET", `GET /api/assemble HTTP/1.1\r\n${head}\r\n`, 405, "method_not_allowed"],
    ["a missing page", `GET /missing.html HTTP/1.1\r\n${head}\r\n`, 404, "not_found"],
    ["a request line that is not one", "GARBAGE\r\n\r\n", 400, "bad_request"],
    ["HTTP/2.0 as text", `GET / HTTP/2.0\r\n${head}\r\n`, 505, "bad_request"],
    ["a 10 kB header", `GET / HTTP/1.1\r\n${head}X-Big: ${"a".repeat(10000)}\r\n\r\n`, 431, "bad_request"],
    ["a body over the limit", `POST /api/assemble HTTP/1.1\r\n${head}Content-Length: 300000\r\n\r\n`, 413, "too_large"],
  ];
  const server = await startServer(args);
  try {
    for (const [what, text, status, code] of rows) {
      const answer = await rawRequest(server.port, text);
      const found = refusalProblems(answer, status, code);
      if (found.length > 0) report("errors", `${what}: ${found.join("; ")}`);
      if (status === 405 && answer.headers.get("allow") !== "POST") report("errors", `${what}: no Allow: POST`);
    }
  } finally {
    await server.stop();
  }
}

/// The numeric user of a process, its NoNewPrivs flag and its environment's names.
function processIdentity(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => (status.match(new RegExp(`^${name}:\\s*(\\S+)`, "m")) ?? [])[1];
  let names = [];
  try {
    names = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").filter((e) => e !== "")
      .map((e) => e.slice(0, e.indexOf("=")));
  } catch (_) { /* read by the owner or root only */ }
  return { uid: Number(field("Uid")), noNewPrivs: field("NoNewPrivs"), names };
}

async function identity() {
  const root = process.getuid() === 0;
  if (root) {
    const refused = spawnSync("bash", [path.join(args["source-dir"], "web", "lighttpd_conf.sh"),
      "8051", path.resolve(args.docroot), path.resolve(args.cgi), path.resolve(args.work)],
      { env: { ...process.env, TARVIK_WEB_USER: "root" } });
    if (refused.status !== 2 || !refused.stderr.toString().includes("TARVIK_WEB_USER")) {
      report("identity", `asked to run as root, the configuration said ${refused.status}: ${refused.stderr}`);
    }
  }
  const server = await startServer(args, { TARVIK_WEB_MAX_REQUEST_BYTES: "8000000",
                                           TARVIK_WEB_CPU_MS: "30000",
                                           TARVIK_WEB_MAX_RESPONSE_BYTES: "100000000" });
  try {
    const own = process.getuid();
    const serverIdentity = processIdentity(server.child.pid);
    const pending = postFrom(server.port, "127.0.0.2", { source: heavySource(300000), format: "hex" }, 60000);
    let seen = null;
    for (let i = 0; i < 1000 && seen === null; i++) {
      const [pid] = handlerPids(server);
      if (pid !== undefined) {
        try { seen = processIdentity(pid); } catch (_) { /* it ended in between */ }
      }
      if (seen === null) await sleep(2);
    }
    const answer = await pending;
    if (answer.status !== 200) report("identity", `the long run: status ${answer.status}`);
    if (seen === null) {
      report("identity", "no handler process was seen");
      return;
    }
    console.log(`started by user ${own}: the server runs as ${serverIdentity.uid}, the handler as ` +
                `${seen.uid} with NoNewPrivs ${seen.noNewPrivs} and ${seen.names.length} variables`);
    if (root && (serverIdentity.uid === 0 || seen.uid === 0)) {
      report("identity", `started as root, the server runs as ${serverIdentity.uid} and its handler as ${seen.uid}`);
    }
    if (!root && seen.uid !== own) report("identity", `the handler runs as ${seen.uid}`);
    if (seen.noNewPrivs !== "1") report("identity", "the handler may still gain privileges");
    const cgi = new Set(["GATEWAY_INTERFACE", "SERVER_SOFTWARE", "SERVER_NAME", "SERVER_ADDR",
      "SERVER_PORT", "SERVER_PROTOCOL", "REQUEST_METHOD", "REQUEST_URI", "REQUEST_SCHEME",
      "QUERY_STRING", "SCRIPT_NAME", "SCRIPT_FILENAME", "DOCUMENT_ROOT", "REMOTE_ADDR",
      "REMOTE_PORT", "CONTENT_TYPE", "CONTENT_LENGTH", "REDIRECT_STATUS", "REDIRECT_URI",
      "PATH_INFO", "PATH_TRANSLATED", "HTTPS"]);
    const other = seen.names.filter((name) => !cgi.has(name) && !name.startsWith("HTTP_") &&
                                              !name.startsWith("TARVIK_WEB_"));
    if (seen.names.length === 0) report("identity", "the handler's environment could not be read");
    if (other.length > 0) report("identity", `the handler's environment holds ${other.join(", ")}`);
  } finally {
    await server.stop();
  }
}

const parts = { paths, connections, unread, cost, errors, identity };
const only = process.argv.indexOf("--part");
const chosen = only >= 0 ? [process.argv[only + 1]] : Object.keys(parts);
for (const name of chosen) {
  if (!parts[name]) fail(`no part ${name}`);
  const started = performance.now();
  await parts[name]();
  console.log(`-- ${name}: ${((performance.now() - started) / 1000).toFixed(1)} s`);
}
if (problems.length > 0) fail(`${problems.length} problems:\n  ${problems.slice(0, 60).join("\n  ")}`);
console.log("every path, limit, error answer and identity as a public server needs them");
