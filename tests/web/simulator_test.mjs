// The simulator in the page, in headless Chromium against the real server: a program that
// greets on the serial line, echoes a typed key and blinks P1.0 is assembled, stepped, run to
// a breakpoint, stepped over a call, run to the cursor and reset, with the registers, the
// LED, the pins and the serial terminal checked at each stop; then the page built without
// WebAssembly says that it cannot run programs. Skipped when em++ was missing at the page's
// build (tests/install_deps.sh installs emscripten, so under TARVIK_REQUIRE_TOOLS=1 that fails).
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { browserTest, deadline, startServer, testArguments } from "./support.mjs";

const args = testArguments();
deadline(120000, "the simulator test");
const { check, problems, watch, launch, finish } = await browserTest(args, [
  ...(existsSync(path.join(args.docroot, "simulator.wasm")) ? [] : ["emscripten (em++)"]),
]);

const program = [
  "        .org    0",                    // 1
  "        ljmp    start",                // 2
  "        .org    30h",                  // 3
  "start:  mov     sp,#2Fh",              // 4
  "        mov     tmod,#20h",            // 5
  "        mov     th1,#0FDh       ; 9600 baud at 11.0592 MHz", // 6
  "        setb    tr1",                  // 7
  "        mov     scon,#50h",            // 8
  "        mov     dptr,#text",           // 9
  "send:   clr     a",                    // 10
  "        movc    a,@a+dptr",            // 11
  "        jz      echo",                 // 12
  "        acall   put",                  // 13
  "        inc     dptr",                 // 14
  "        sjmp    send",                 // 15
  "echo:   jnb     ri,echo         ; wait for a key", // 16
  "        mov     a,sbuf",               // 17
  "        clr     ri",                   // 18
  "        acall   put",                  // 19
  "blink:  cpl     P1.0",                 // 20
  "        acall   delay",                // 21
  "        sjmp    blink",                // 22
  "put:    clr     ti",                   // 23
  "        mov     sbuf,a",               // 24
  "wait:   jnb     ti,wait",              // 25
  "        ret",                          // 26
  "delay:  mov     r7,#10",               // 27
  "d1:     djnz    r7,d1",                // 28
  "        ret",                          // 29
  "text:   .db     \"Hello\", 13, 10, 0", // 30
].join("\n") + "\n";

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const simStatus = (page) => text(page, "#sim-status");
const currentLine = (page) => page.evaluate(() => {
  const line = document.querySelector("#editor").shadowRoot.querySelector(".cm-sim-current");
  if (!line) return 0;
  const view = window.tarvikEditor;
  return view.state.doc.lineAt(view.posAtDOM(line)).number;
});
const register = (page, name) => page.$$eval("#sim-registers .reg", (regs, wanted) => {
  const reg = regs.find((r) => r.querySelector(".name").textContent === wanted);
  const value = reg.querySelector(".value");
  return { value: value.textContent, changed: value.classList.contains("changed") };
}, name);
const led = (page, port, bit) => page.$eval(`#sim-port-${port} .led[data-bit="${bit}"]`,
  (element) => ({ level: element.dataset.level, lit: element.classList.contains("lit"),
                  pulled: element.classList.contains("pulled") }));
const cycles = (page) => page.$eval("#simulator-pane", (pane) => Number(pane.dataset.cycles));

async function waitForStatus(page, pattern, what) {
  try {
    await page.waitForFunction((source) => new RegExp(source)
      .test(document.getElementById("sim-status").textContent), pattern.source,
    { timeout: 15000 });
  } catch (_) {
    problems.push(`${what}: the status stays "${await simStatus(page)}"`);
  }
}

const loads = (page) => page.$eval("#simulator-pane", (pane) => Number(pane.dataset.loads ?? 0));
/// Waits until the pane has loaded a program after the `before`th.
async function nextLoad(page, before, what) {
  try {
    await page.waitForFunction((previous) => Number(document.getElementById("simulator-pane")
      .dataset.loads ?? 0) > previous, before, { timeout: 15000 });
  } catch (_) {
    problems.push(`${what}: no program loaded; the status says "${await simStatus(page)}"`);
  }
}

/// Clicks the breakpoint gutter beside a line of the editor.
async function clickGutter(page, line) {
  await page.evaluate((number) => new Promise((resolve) => {
    const view = window.tarvikEditor;
    const pos = view.state.doc.line(number).from;
    view.dispatch({ effects: view.constructor.scrollIntoView(pos, { y: "center" }) });
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }), line);
  const where = await page.evaluate((number) => {
    const view = window.tarvikEditor;
    const root = document.querySelector("#editor").shadowRoot;
    const block = view.lineBlockAt(view.state.doc.line(number).from);
    const gutter = root.querySelector(".cm-sim-breakpoints").getBoundingClientRect();
    const top = view.documentTop + block.top;
    return { x: gutter.left + gutter.width / 2, y: top + block.height / 2 };
  }, line);
  await page.mouse.click(where.x, where.y);
}

const server = await startServer(args);
const bareServer = await startServer({ ...args, docroot: `${args.docroot}-without-wasm` });
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  watch(page, "page");
  await page.goto(server.url);
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status"));
  await page.click("#simulator-toggle");
  await page.waitForFunction(() => /^Assemble a program|^Program loaded/
    .test(document.getElementById("sim-status").textContent));
  check(await page.$eval("#result-pane", (pane) => pane.hidden), "the output panes still show");

  await page.evaluate((source) => {
    const view = window.tarvikEditor;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: source } });
  }, program);
  const greeting = await loads(page);
  await page.click("#assemble");
  await nextLoad(page, greeting, "loading the program");

  // The cycles of each instruction beside its line: LJMP 2, CLR 1, the directive none.
  const gutterText = await page.evaluate(() => {
    const view = window.tarvikEditor;
    const root = document.querySelector("#editor").shadowRoot;
    return [1, 2, 10].map((number) => {
      const block = view.lineBlockAt(view.state.doc.line(number).from);
      const y = view.documentTop + block.top + block.height / 2;
      const element = [...root.querySelectorAll(".cm-sim-cycles .cm-gutterElement")]
        .find((e) => { const r = e.getBoundingClientRect(); return r.top <= y && y < r.bottom; });
      return element ? element.textContent : "";
    });
  });
  check(gutterText.join(",") === ",2,1", `cycles beside lines 1, 2 and 10: ${gutterText}`);
  check(await currentLine(page) === 2, `after loading line ${await currentLine(page)} is current`);

  // Two steps: the jump, then the stack pointer set and marked as changed.
  await page.click("#sim-step");
  check(await currentLine(page) === 4, `after the jump line ${await currentLine(page)} is current`);
  check((await register(page, "PC")).value === "0030", "PC after the jump");
  await page.click("#sim-step");
  const sp = await register(page, "SP");
  check(sp.value === "2F" && sp.changed, `SP after MOV SP,#2Fh: ${JSON.stringify(sp)}`);
  check(!(await register(page, "A")).changed, "A is marked as changed");
  check(await cycles(page) === 4, `4 cycles after LJMP and MOV, not ${await cycles(page)}`);

  // A breakpoint on the blink loop; the run sends the greeting and waits for a key.
  await clickGutter(page, 20);
  const marks = await page.evaluate(() => document.querySelector("#editor").shadowRoot
    .querySelectorAll(".cm-sim-breakpoint").length);
  check(marks === 1, `${marks} breakpoint marks after one click`);
  await page.selectOption("#sim-speed", "full");
  const before = await led(page, 1, 0);
  check(before.level === "1" && !before.lit, `P1.0 before the run: ${JSON.stringify(before)}`);
  await page.click("#sim-run");
  await page.waitForFunction(() => document.getElementById("sim-serial-output").textContent
    === "Hello\n", undefined, { timeout: 15000 }).catch(() => {});
  check(await text(page, "#sim-serial-output") === "Hello\n",
        `the terminal shows ${JSON.stringify(await text(page, "#sim-serial-output"))}`);
  check(/^Running/.test(await simStatus(page)), `waiting for a key: "${await simStatus(page)}"`);
  await page.click("#sim-serial-input");
  await page.keyboard.type("x");
  await waitForStatus(page, /^Breakpoint at line 20 \(PC 0053\)/, "the breakpoint");
  check(await text(page, "#sim-serial-output") === "Hello\nx", "the key is not echoed");
  check(await currentLine(page) === 20, `at the breakpoint line ${await currentLine(page)}`);

  // The LED changes with CPL P1.0: lit while the pin is low.
  await page.click("#sim-step");
  const after = await led(page, 1, 0);
  check(after.level === "0" && after.lit, `P1.0 after CPL: ${JSON.stringify(after)}`);
  check((await text(page, "#sim-port-1 .levels")).startsWith("pins FE latch FE"),
        `port 1 shows ${await text(page, "#sim-port-1 .levels")}`);
  // The seven-segment display on P1: segment a (bit 0) lit by the low pin, b not.
  await page.selectOption("#sim-display-port", "1");
  const segments = await page.$$eval(".seven-segment .segment",
                                     (all) => all.map((s) => s.classList.contains("on")));
  check(segments.join(",") === [true, false, false, false, false, false, false, false].join(","),
        `the display on P1 lights ${segments}`);
  await page.selectOption("#sim-display-port", "2");
  // The picture in the README (docs/simulator.png) is this one.
  const screenshot = path.join(args.work, "simulator.png");
  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);

  // Step over ACALL delay: 2 + 1 + 10 x 2 + 2 cycles, and on to the next line.
  const atCall = await cycles(page);
  await page.click("#sim-step-over");
  await waitForStatus(page, /^Stopped at line 22/, "the step over");
  check(await cycles(page) - atCall === 25, `the step over took ${await cycles(page) - atCall}`);
  check((await register(page, "SP")).value === "2F", "the stack after the step over");

  // Without the breakpoint, run to the cursor's line inside the delay.
  await clickGutter(page, 20);
  await page.evaluate(() => {
    const view = window.tarvikEditor;
    view.dispatch({ selection: { anchor: view.state.doc.line(28).from + 3 } });
  });
  await page.click("#sim-run-to-cursor");
  await waitForStatus(page, /^Stopped at line 28 \(PC 0063\)/, "the run to the cursor");

  // A switch pulls P3.2 low: the pin reads 0 while the latch stays 1.
  await page.click('#sim-port-3 .led[data-bit="2"]');
  const pulled = await led(page, 3, 2);
  check(pulled.pulled && pulled.level === "0", `P3.2 pulled: ${JSON.stringify(pulled)}`);
  check((await text(page, "#sim-port-3 .levels")).startsWith("pins FB latch FF"),
        `port 3 shows ${await text(page, "#sim-port-3 .levels")}`);

  // At real time a run goes on until Pause, which stops it on a line of the program.
  await page.selectOption("#sim-speed", "real");
  const beforeRun = await cycles(page);
  await page.click("#sim-run");
  await waitForStatus(page, /^Running/, "the real-time run");
  await page.waitForFunction((start) => Number(document.getElementById("simulator-pane")
    .dataset.cycles) > start + 1000, beforeRun, { timeout: 10000 }).catch(() => {});
  check(await page.$eval("#sim-step", (b) => b.disabled), "Step is enabled while running");
  await page.click("#sim-pause");
  await waitForStatus(page, /^Paused at line (2[0-2]|2[7-9]) /, "the pause");
  check(await cycles(page) > beforeRun + 1000, "the real-time run did not advance");
  const pausedAt = await currentLine(page);
  check(pausedAt >= 20, `paused with line ${pausedAt} current`);

  await page.click("#sim-reset");
  check((await register(page, "PC")).value === "0000", "PC after Reset");
  check(await currentLine(page) === 2, `after Reset line ${await currentLine(page)} is current`);
  check(await cycles(page) === 0, "the cycle count after Reset");

  // The examples as a learner tries them: the greeting runs until the program halts; the
  // timer's interrupt toggles the LED after 100 ticks of about 921 cycles (100 ms).
  const exampleLoaded = async (file) => {
    const before = await loads(page);
    await page.selectOption("#examples", file);
    await nextLoad(page, before, `loading ${file}`);
  };
  // With another format in the panes, the pane asks for the hex form itself.
  await page.selectOption("#sim-speed", "full");
  await page.selectOption("#format", "srec2");
  await exampleLoaded("serial_hello.asm");
  await page.selectOption("#format", "hex");
  const lineOf = (file, start) => readFileSync(path.join(args["source-dir"], "examples", file),
                                               "utf8").split("\n")
    .findIndex((l) => l.startsWith(start)) + 1;
  await page.click("#sim-run");
  await waitForStatus(page, new RegExp(`^The program halted .* at line ${lineOf("serial_hello.asm",
                                                                               "done:")} `),
                      "serial_hello.asm");
  check(await text(page, "#sim-serial-output") === "Hello, world!\n",
        `serial_hello.asm sent ${JSON.stringify(await text(page, "#sim-serial-output"))}`);
  await exampleLoaded("timer_interrupt.asm");
  const toggleLine = lineOf("timer_interrupt.asm", "toggle:");
  await clickGutter(page, toggleLine);
  await page.click("#sim-run");
  await waitForStatus(page, new RegExp(`^Breakpoint at line ${toggleLine} `), "the timer's toggle");
  const tick = await cycles(page);
  check(tick > 100 * 921 && tick < 100 * 960, `the 100th tick after ${tick} cycles`);
  check((await text(page, "#sim-clock")).includes(" ms at 11.0592 MHz"), "the clock's time");
  await page.click("#sim-step");
  check((await led(page, 1, 0)).lit, "the timer's LED is not lit after CPL");
  await clickGutter(page, toggleLine);

  // An error in the program takes it out of the simulator until it assembles again.
  await page.evaluate(() => {
    const view = window.tarvikEditor;
    view.dispatch({ changes: { from: 0, insert: "        mov     a,#\n" } });
  });
  await page.click("#assemble");
  await waitForStatus(page, /^The program has errors/, "a program with an error");
  check(await page.$eval("#sim-step", (b) => b.disabled), "Step is enabled for a bad program");

  // The page built without WebAssembly says why it cannot run programs.
  const bare = await browser.newPage();
  watch(bare, "page without WebAssembly");
  await bare.goto(bareServer.url);
  await bare.click("#simulator-toggle");
  const unavailable = await simStatus(bare);
  check(unavailable.startsWith("The simulator is unavailable: this page was built without " +
                               "WebAssembly"), `without WebAssembly: "${unavailable}"`);
} finally {
  await browser.close();
  await server.stop();
  await bareServer.stop();
}
finish();
console.log("loaded, stepped, broke, echoed, blinked, stepped over, ran to the cursor, reset");
