// The online assembler's load figures, under attack: starts lighttpd with the configuration of
// lighttpd_conf.sh on 127.0.0.1 and a free port, opens SLOW connections from 127.0.0.1 that
// send their header a byte a second, and meanwhile sends REQUESTS requests, CONCURRENCY at a
// time (each worker from a loopback address of its own), a mix of good, bad and worst-case
// programs, each answer checked against the command line; a probe from 127.0.0.2 posts a
// small program every half second. Prints the latencies, the errors, the probe's slowest
// answer, and where the CPU time went: the server process itself against its handlers.
//   node web/load_figures.mjs --cgi HANDLER --tarvik TARVIK --source-dir . --docroot DIST \
//        --work DIR [--requests 10000] [--concurrency 200] [--slow 5000] [--mix good]
// (--mix good: only the good programs, to see the cost of a request itself).
// It needs a descriptor limit above SLOW + CONCURRENCY + 200 (ulimit -n 20000).
import { readFileSync } from "node:fs";
import {
  commandLine, compareWithCommandLine, examples, formats, postFrom, slowConnections, startServer,
  testArguments,
} from "../tests/web/support.mjs";

const args = testArguments();
const REQUESTS = Number(args.requests ?? 10000);
const CONCURRENCY = Number(args.concurrency ?? 200);
const SLOW = Number(args.slow ?? 5000);
const GOOD_ONLY = args.mix === "good";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const bad = [
  ".org 0\nmov a,#1\nfoo bar\n",
  ".org 0\nsjmp far\n.skip 300\nfar: nop\n",
  ".org 0\nljmp nowhere\n",
  ".org 0\n.db \"unterminated\n",
];
// The costliest answers within the request limit.
const worst = [
  [".org 0\n.db " + Array(64000).fill("1/0").join(",") + "\n", "hex"],
  [".equ x, 300\n.org 0\n" + ".db x,x,x,x,x,x,x,x\n".repeat(8000), "byte"],
  [".org 0\n" + "\n".repeat(130000), "od"],
];
const cases = [];
for (const { file, source } of examples(args)) {
  for (const format of formats) cases.push({ kind: "good", what: `${file} ${format}`, source, format });
}
bad.forEach((source, i) => cases.push({ kind: "bad", what: `bad ${i}`, source, format: "hex" }));
worst.forEach(([source, format], i) => cases.push({ kind: "worst", what: `worst ${i}`, source, format }));
for (const c of cases) c.expected = commandLine(args, c.source, c.format, null);
const good = cases.filter((c) => c.kind === "good");
const badCases = cases.filter((c) => c.kind === "bad");
const worstCases = cases.filter((c) => c.kind === "worst");
/// Request i: 80 in 100 good, 15 bad, 5 worst-case.
function caseFor(i) {
  const slot = GOOD_ONLY ? 0 : i % 100;
  if (slot < 80) return good[(i * 7) % good.length];
  if (slot < 95) return badCases[i % badCases.length];
  return worstCases[i % worstCases.length];
}

/// CPU seconds of a process and of its children that ended, from /proc.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  const tick = 100;
  return { self: (Number(fields[11]) + Number(fields[12])) / tick,
           children: (Number(fields[13]) + Number(fields[14])) / tick };
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
const addressOf = (i) => `127.0.${3 + Math.floor(i / 250)}.${1 + (i % 250)}`;

const server = await startServer(args);
let slow;
try {
  slow = await slowConnections(server.port, SLOW, { padding: 500, pause: 20 });

  const probes = [];
  let probing = true;
  const probe = (async () => {
    while (probing) {
      const answer = await postFrom(server.port, "127.0.0.2", { source: good[0].source, format: "hex" }, 5000);
      probes.push(answer.status === 200 ? answer.elapsed : Infinity);
      await sleep(500);
    }
  })();

  const before = cpuSeconds(server.child.pid);
  const latencies = { good: [], bad: [], worst: [] };
  const all = [];
  const errors = [];
  let next = 0;
  const started = performance.now();
  await Promise.all(Array.from({ length: CONCURRENCY }, async (_, worker) => {
    while (next < REQUESTS) {
      const c = caseFor(next++);
      const answer = await postFrom(server.port, addressOf(worker), { source: c.source, format: c.format }, 30000);
      latencies[c.kind].push(answer.elapsed);
      all.push(answer.elapsed);
      const problems = compareWithCommandLine(answer, c.expected);
      if (problems.length > 0) errors.push(`${c.what}: ${problems[0].slice(0, 160)}`);
    }
  }));
  const seconds = (performance.now() - started) / 1000;
  const after = cpuSeconds(server.child.pid);
  probing = false;
  await probe;
  slow.stopDripping();

  const line = (name, values) => {
    if (values.length === 0) return `${name}: none`;
    values.sort((a, b) => a - b);
    return `${name}: ${values.length} requests, median ${percentile(values, 50).toFixed(1)} ms, ` +
           `p99 ${percentile(values, 99).toFixed(1)} ms, max ${values[values.length - 1].toFixed(1)} ms`;
  };
  console.log(`${REQUESTS} requests, ${CONCURRENCY} concurrent, beside ${slow.connected} slow connections: ` +
              `${seconds.toFixed(2)} s, ${(REQUESTS / seconds).toFixed(0)} requests a second, errors: ${errors.length}`);
  console.log(line("all", all));
  for (const kind of ["good", "bad", "worst"]) console.log(line(kind, latencies[kind]));
  probes.sort((a, b) => a - b);
  console.log(`probe from another address: ${probes.length} requests, slowest ${probes[probes.length - 1].toFixed(1)} ms`);
  console.log(`CPU: the server process ${(after.self - before.self).toFixed(2)} s ` +
              `(${(100 * (after.self - before.self) / seconds).toFixed(0)}% of one core), its handlers ` +
              `${(after.children - before.children).toFixed(2)} s, over ${seconds.toFixed(2)} s`);
  for (const error of errors.slice(0, 10)) console.log(`  ${error}`);
} finally {
  slow?.close();
  await server.stop();
}
