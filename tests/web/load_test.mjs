// Load and faults through lighttpd on 127.0.0.1: 500 requests, 50 at a time, good and bad
// programs and bad requests mixed, each answer checked against the command line's output or
// the status it must have; then clients that go away mid-request, and a run that reaches its
// CPU limit. Afterwards the server must still answer, with no handler process and no
// temporary file left.
import { spawnSync } from "node:child_process";
import net from "node:net";
import path from "node:path";
import {
  commandLine, compareWithCommandLine, deadline, examples, fail, filesIn, formats, needServerTools,
  post, postFrom, rawRequest, securityProblems, startServer, testArguments,
} from "./support.mjs";

const args = testArguments();
needServerTools(args);
deadline(240000, "the load test");

const REQUESTS = 500;
const CONCURRENCY = 50;

const badPrograms = [
  ".org 0\nmov a,#1\nfoo bar\n",
  ".org 0\nsjmp far\n.skip 300\nfar: nop\n",
  ".org 0\n.flag f, 300\nnop\n",
  ".org 0\nljmp nowhere\n",
  ".org 0\nnop ; \0 <script>\n\xff\n",
  ".org 0\n.db \"unterminated\n",
];

// The good and bad programs in every format, with what the command line writes for them.
const cases = [];
for (const { file, source } of examples(args)) {
  for (const format of formats) cases.push({ what: `${file} ${format}`, source, format });
}
badPrograms.forEach((source, i) => {
  for (const format of formats) cases.push({ what: `bad program ${i} ${format}`, source, format });
});
for (const c of cases) {
  c.argument = c.format === "tdr" ? "256" : null;
  c.expected = commandLine(args, c.source, c.format, c.argument);
}

// Requests the handler must refuse, and how.
const refused = [
  { what: "malformed JSON", body: '{"source":"nop",', status: 400 },
  { what: "missing format", body: '{"source":"nop"}', status: 400 },
  { what: "lone surrogate", body: '{"source":"\\udc00","format":"hex"}', status: 400 },
  { what: "text/plain", body: '{"source":"nop","format":"hex"}', status: 415,
    headers: { "Content-Type": "text/plain" } },
  { what: "too large", body: JSON.stringify({ source: "x".repeat(270000), format: "hex" }),
    status: 413 },
  { what: "GET", method: "GET", status: 405 },
];

/// Request `i` of the run: four good or bad programs, then one refused request, in turn.
function requestFor(i) {
  if (i % 5 === 4) return { refused: refused[Math.floor(i / 5) % refused.length] };
  return { case: cases[(i * 7) % cases.length] };
}

/// Sends a request from `address`: each worker has a loopback address of its own, as the
/// clients of a public server have, so that no worker meets the limit of one client.
async function send(server, request, address) {
  const headersOf = (answer) => ({ get: (name) => answer.headers.get(name) ?? null });
  if (request.case) {
    const c = request.case;
    const answer = await postFrom(server.port, address, { source: c.source, format: c.format,
                                                          argument: c.argument });
    return { answer, problems: [...compareWithCommandLine(answer, c.expected),
                                ...securityProblems(headersOf(answer), true)].map((p) => `${c.what}: ${p}`) };
  }
  const r = request.refused;
  const method = r.method ?? "POST";
  const type = r.headers?.["Content-Type"] ?? "application/json";
  const body = method === "GET" ? "" : r.body;
  const answer = await rawRequest(server.port,
    `${method} /api/assemble HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: ${type}\r\n` +
    (method === "GET" ? "" : `Content-Length: ${Buffer.byteLength(body)}\r\n`) +
    `Connection: close\r\n\r\n${body}`, { localAddress: address, ms: 30000 });
  const text = answer.body.toString("utf8");
  const problems = [];
  let json = null;
  try { json = JSON.parse(text); } catch (_) { problems.push(`${r.what}: not JSON: ${text}`); }
  if (answer.status !== r.status) problems.push(`${r.what}: status ${answer.status}`);
  if (json && (json.error?.status !== r.status || json.exit_status !== undefined)) {
    problems.push(`${r.what}: answer ${text}`);
  }
  problems.push(...securityProblems(headersOf(answer), true).map((p) => `${r.what}: ${p}`));
  return { answer, problems };
}

/// The handler processes the server still has running.
function handlersRunning(server) {
  const ps = spawnSync("ps", ["-o", "pid=", "--ppid", String(server.child.pid)]);
  return ps.stdout.toString().trim().split("\n").filter((line) => line.trim() !== "").length;
}

async function settled(server) {
  for (let i = 0; i < 100 && handlersRunning(server) > 0; i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return handlersRunning(server) === 0;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1,
                                                  Math.ceil((p / 100) * sorted.length) - 1)];

const problems = [];
const server = await startServer(args);
let cpuServer = null;
try {
  // The load.
  const latencies = [];
  let next = 0;
  let errors = 0;
  const started = performance.now();
  const worker = async (_, index) => {
    while (next < REQUESTS) {
      const request = requestFor(next++);
      const { answer, problems: found } = await send(server, request, `127.0.4.${index + 1}`);
      latencies.push(answer.elapsed);
      if (found.length > 0) errors++;
      problems.push(...found);
    }
  };
  await Promise.all(Array.from({ length: CONCURRENCY }, (_, index) => worker(_, index)));
  const seconds = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  console.log(`${REQUESTS} requests, ${CONCURRENCY} concurrent, ${seconds.toFixed(2)} s: ` +
              `median ${percentile(latencies, 50).toFixed(1)} ms, ` +
              `p99 ${percentile(latencies, 99).toFixed(1)} ms, ` +
              `max ${latencies[latencies.length - 1].toFixed(1)} ms, errors: ${errors}`);

  // Clients that go away: in the middle of a large body, right after the headers, and after
  // a whole request without reading the answer.
  const rude = (chunks) => new Promise((resolve) => {
    const socket = net.connect(server.port, "127.0.0.1", async () => {
      for (const chunk of chunks) {
        socket.write(chunk);
        await new Promise((r) => setTimeout(r, 20));
      }
      socket.destroy();
      resolve();
    });
    socket.on("error", resolve);
  });
  const big = JSON.stringify({ source: ".org 0\n" + "nop\n".repeat(60000), format: "od" });
  const head = (length) => "POST /api/assemble HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
    `Content-Type: application/json\r\nContent-Length: ${length}\r\n\r\n`;
  await Promise.all([
    rude([head(big.length), big.slice(0, 150000)]),
    rude([head(big.length)]),
    rude(["POST /api/assemble HTTP/1.1\r\nHost: 127.0"]),
    rude([head(big.length), big]),
    rude([head(big.length), big, "GET / HTTP/1.1\r\n"]),
  ]);
  if (!(await settled(server))) problems.push("handler processes are left after clients went away");

  // A run that reaches its CPU limit, on a server that takes a body large enough for one,
  // while other requests go on beside it.
  cpuServer = await startServer(args, { TARVIK_WEB_CPU_MS: "50",
                                        TARVIK_WEB_MAX_REQUEST_BYTES: "8000000" });
  let heavy = "";
  for (let i = 0; i < 300000; i++) heavy += `.equ s${i}, 1\n`;
  const light = cases[0];
  const [limited, ...beside] = await Promise.all([
    post(cpuServer.url, { source: heavy, format: "hex" }),
    ...Array.from({ length: 5 }, () => post(cpuServer.url, { source: light.source,
                                                             format: light.format })),
  ]);
  if (limited.status !== 503 || limited.json?.error?.code !== "cpu_limit") {
    problems.push(`the heavy run: status ${limited.status} ${limited.text.slice(0, 200)}`);
  }
  console.log(`the run over its CPU limit answered ${limited.status} ` +
              `(${limited.json?.error?.code}) in ${limited.elapsed.toFixed(0)} ms`);
  for (const answer of beside) {
    problems.push(...compareWithCommandLine(answer, light.expected).map((p) => `beside: ${p}`));
  }

  // Both servers still answer, and nothing is left behind.
  for (const s of [server, cpuServer]) {
    const after = await post(s.url, { source: light.source, format: light.format });
    problems.push(...compareWithCommandLine(after, light.expected).map((p) => `after: ${p}`));
    if (!s.alive()) problems.push("a server stopped");
    if (!(await settled(s))) problems.push("handler processes are left");
    const left = [...filesIn(path.join(s.rundir, "upload")), ...filesIn(path.join(s.rundir, "tmp"))];
    if (left.length > 0) problems.push(`temporary files left: ${left.join(", ")}`);
  }
} finally {
  await server.stop();
  if (cpuServer) await cpuServer.stop();
}
if (problems.length > 0) {
  fail(`${problems.length} problems:\n  ${problems.slice(0, 40).join("\n  ")}`);
}
console.log("every answer as the command line's; the servers answer and left no file or process");
