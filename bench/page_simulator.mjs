// The simulator in the page at full speed: each program of bench/programs/ runs from reset to
// its label `done` (Run to cursor on that line) in headless Chromium, and the figures are the
// machine cycles a second of the whole run, as a multiple of real time at 12 MHz, and the
// longest gap between two animation frames meanwhile (how long the page could not answer).
//
// Usage: node bench/page_simulator.mjs [BUILD_DIR] [WORKDIR]
//   BUILD_DIR: a build tree with tarvik_web_cgi and tarvik_language_words (default
//   build-werror); WORKDIR: where the page is built and the server runs (default
//   /tmp/tarvik-page-bench). Needs what the browser tests need (tests/install_deps.sh).
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startServer } from "../tests/web/support.mjs";

const repo = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const build = path.resolve(process.argv[2] ?? path.join(repo, "build-werror"));
const work = path.resolve(process.argv[3] ?? "/tmp/tarvik-page-bench");
const docroot = path.join(work, "page");
mkdirSync(work, { recursive: true });
const built = spawnSync(process.execPath, [path.join(repo, "web", "build.mjs"), docroot,
                                           path.join(build, "tarvik_language_words")],
                        { stdio: "inherit" });
if (built.status !== 0) process.exit(1);
const { chromium } = await import(path.join(repo, "web", "node_modules", "playwright-core",
                                            "index.mjs"));

const server = await startServer({ cgi: path.join(build, "tarvik_web_cgi"), docroot, work,
                                   "source-dir": repo });
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
const rows = [];
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(server.url);
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status"));
  await page.click("#simulator-toggle");
  await page.selectOption("#sim-speed", "full");
  for (const name of ["compute", "timer_serial"]) {
    const source = readFileSync(path.join(repo, "bench", "programs", `${name}.asm`), "utf8");
    const doneLine = source.split("\n").findIndex((line) => line.startsWith("done:")) + 1;
    await page.evaluate((text) => {
      const view = window.tarvikEditor;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    }, source);
    await page.click("#assemble");
    await page.waitForFunction(() => /^Program loaded/
      .test(document.getElementById("sim-status").textContent), undefined, { timeout: 20000 });
    const figures = await page.evaluate((line) => new Promise((resolve) => {
      const view = window.tarvikEditor;
      view.dispatch({ selection: { anchor: view.state.doc.line(line).from } });
      const pane = document.getElementById("simulator-pane");
      const status = document.getElementById("sim-status");
      let longest = 0;
      let last = performance.now();
      const started = last;
      const watch = (now) => {
        longest = Math.max(longest, now - last);
        last = now;
        if (!status.textContent.startsWith("Stopped")) {
          requestAnimationFrame(watch);
          return;
        }
        resolve({ ms: performance.now() - started, cycles: Number(pane.dataset.cycles),
                  longest, status: status.textContent });
      };
      document.getElementById("sim-run-to-cursor").click();
      requestAnimationFrame(watch);
    }), doneLine);
    rows.push({ name, ...figures });
  }
} finally {
  await browser.close();
  await server.stop();
}
console.log("| program | machine cycles | wall time | cycles/s | times real time at 12 MHz | longest frame gap |");
console.log("|---|---|---|---|---|---|");
for (const row of rows) {
  const perSecond = row.cycles / (row.ms / 1000);
  console.log(`| ${row.name}.asm | ${row.cycles} | ${row.ms.toFixed(0)} ms | ` +
              `${(perSecond / 1e6).toFixed(1)} M | ${(perSecond / 1e6).toFixed(0)} | ` +
              `${row.longest.toFixed(0)} ms |`);
}
