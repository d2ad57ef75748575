// The simulator pane: runs the assembled program in this tab, in the WebAssembly build of
// TARVIK's simulator, and shows the chip: registers, RAM and SFRs (what the last step or run
// changed marked), the ports as LEDs with switches, a seven-segment display, the serial
// line. Running goes in slices, one per animation frame, so the page stays responsive.
import { StateEffect } from "@codemirror/state";
import { loadSimulatorModule, Simulator } from "./simulator.js";
import {
  breakpointLines, showCurrentLine, showCycles, simulatorExtensions,
} from "./simulator_editor.js";

/* global TARVIK_SIMULATOR_MISSING */
const missing = TARVIK_SIMULATOR_MISSING;

// Each frame of a full-speed run simulates for about this long, leaving the rest of the
// frame to the page.
const FRAME_BUDGET_MS = 10;
// A real-time run that falls further behind than this starts counting afresh.
const MAX_LAG_S = 0.25;
// A step in idle mode waits this many machine cycles for the chip to wake.
const IDLE_STEP_CYCLES = 1000000;

const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, "0");
const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, "0");

/// An element with attributes (`class`, `text`, `title` and any other) and children.
function el(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "text") element.textContent = value;
    else if (name === "class") element.className = value;
    else element.setAttribute(name, value);
  }
  element.append(...children);
  return element;
}

const svgNs = "http://www.w3.org/2000/svg";
function svg(tag, attributes) {
  const element = document.createElementNS(svgNs, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  return element;
}

/// The seven segments a to g and the point, bits 0 to 7 of the port.
function sevenSegment() {
  const shapes = [
    "14,6 46,6 40,12 20,12", "48,8 48,46 42,42 42,14", "48,54 48,92 42,86 42,58",
    "14,94 46,94 40,88 20,88", "12,54 18,58 18,86 12,92", "12,8 18,14 18,42 12,46",
    "14,50 20,46 40,46 46,50 40,54 20,54",
  ];
  const root = svg("svg", { viewBox: "0 0 60 100", class: "seven-segment" });
  const segments = shapes.map((points) => svg("polygon", { points, class: "segment" }));
  const point = svg("circle", { cx: "54", cy: "92", r: "4", class: "segment" });
  root.append(...segments, point);
  return { root, segments: [...segments, point] };
}

export function createSimulatorPanel(view, pane, toggle) {
  const resultPane = document.getElementById("result-pane");
  let exports = null;
  let sim = null;
  let program = null;        // { hex, listing } loaded
  let pendingResult = null;  // the latest good result while the pane is hidden
  let running = false;
  let realTimeStart = null;  // { wall, cycles } of a real-time run
  let previous = null;       // the snapshot before the last step or run
  let serialShown = 0;
  let runStarted = null;     // { wall, cycles } for the speed shown

  view.dispatch({ effects: StateEffect.appendConfig.of(simulatorExtensions(applyBreakpoints)) });

  // The controls.
  const button = (id, text, title) => el("button", { type: "button", id, text, title });
  const runButton = button("sim-run", "Run", "Run until a breakpoint or Pause");
  const pauseButton = button("sim-pause", "Pause", "Stop where the program is");
  const stepButton = button("sim-step", "Step", "One instruction");
  const overButton = button("sim-step-over", "Step over",
                            "One instruction; a call runs until it returns");
  const cursorButton = button("sim-run-to-cursor", "Run to cursor",
                              "Run until the line of the cursor");
  const resetButton = button("sim-reset", "Reset",
                             "The RST pin: registers to their reset values, PC 0");
  const speed = el("select", { id: "sim-speed", title: "How fast a run goes" },
                   el("option", { value: "real", text: "real time" }),
                   el("option", { value: "full", text: "full speed" }));
  const cpu = el("select", { id: "sim-cpu", title: "The chip" },
                 el("option", { value: "8052", text: "8052" }),
                 el("option", { value: "8051", text: "8051" }));
  const crystal = el("input", { id: "sim-crystal", type: "number", min: "0.001", max: "100",
                                step: "any", value: "11.0592", title: "Crystal frequency" });
  const status = el("div", { id: "sim-status", class: "sim-status", role: "status" });
  const clock = el("div", { id: "sim-clock", class: "sim-clock" });

  const registers = el("div", { id: "sim-registers", class: "sim-registers" });
  const registerCells = {};
  for (const name of ["PC", "A", "B", "PSW", "SP", "DPTR"]) {
    registerCells[name] = el("span", { class: "value" });
    registers.append(el("span", { class: "reg" }, el("span", { class: "name", text: name }),
                        registerCells[name]));
  }
  const flags = el("span", { class: "flags", title: "PSW: CY AC F0 RS1 RS0 OV - P" });
  const flagNames = ["CY", "AC", "F0", "RS1", "RS0", "OV", "-", "P"];
  const flagCells = flagNames.map((name) => el("span", { class: "flag", text: name }));
  flags.append(...flagCells);
  registers.append(flags);
  const bankLabel = el("span", { class: "name" });
  const rCells = [];
  const rRow = el("div", { class: "sim-bank" }, bankLabel);
  for (let n = 0; n < 8; n++) {
    rCells.push(el("span", { class: "value" }));
    rRow.append(el("span", { class: "reg" }, el("span", { class: "name", text: `R${n}` }),
                   rCells[n]));
  }

  const ledLevel = el("select", { id: "sim-led-level", title: "How the LEDs are wired" },
                      el("option", { value: "low", text: "lit when the pin is low" }),
                      el("option", { value: "high", text: "lit when the pin is high" }));
  const ports = el("div", { id: "sim-ports", class: "sim-ports" });
  const portRows = [];
  for (let port = 0; port < 4; port++) {
    const leds = [];
    const row = el("div", { class: "port", id: `sim-port-${port}` },
                   el("span", { class: "name", text: `P${port}` }));
    for (let bit = 7; bit >= 0; bit--) {
      const led = el("button", { type: "button", class: "led", "data-bit": String(bit),
                                 title: `P${port}.${bit}` });
      led.addEventListener("click", () => {
        if (!sim) return;
        const pulled = (sim.portDrive(port) >> bit & 1) === 0;
        sim.drivePin(port, bit, pulled);
        refresh(false);
      });
      leds[bit] = led;
      row.append(led);
    }
    const levels = el("span", { class: "levels" });
    row.append(levels);
    ports.append(row);
    portRows.push({ leds, levels });
  }

  const displayPort = el("select", { id: "sim-display-port", title: "The port that drives it" },
                         ...[0, 1, 2, 3].map((p) => el("option", { value: String(p),
                                                                   text: `P${p}` })));
  displayPort.value = "2";
  const display = sevenSegment();

  const serialOutput = el("pre", { id: "sim-serial-output", class: "sim-serial" });
  const serialInput = el("input", { id: "sim-serial-input", type: "text", spellcheck: "false",
                                    autocomplete: "off",
                                    placeholder: "type here: each key arrives at RXD" });
  const serialPending = el("span", { class: "sim-note" });

  const sfrTable = el("div", { id: "sim-sfr", class: "sim-sfr" });
  const ramTable = el("table", { id: "sim-ram", class: "sim-ram" });
  let sfrCells = [];
  let ramCells = [];

  pane.replaceChildren(
    el("div", { class: "pane-title" }, el("span", { text: "Simulator" }), clock),
    el("div", { class: "sim-toolbar" }, runButton, pauseButton, stepButton, overButton,
       cursorButton, resetButton, speed, cpu,
       el("label", {}, "crystal ", crystal, " MHz")),
    status,
    el("div", { class: "sim-body" },
       el("div", { class: "sim-group" }, el("h3", { text: "Registers" }), registers, rRow),
       el("div", { class: "sim-group" },
          el("h3", {}, "Ports (click a pin to pull it low) ", ledLevel), ports),
       el("div", { class: "sim-group sim-row" },
          el("div", {}, el("h3", {}, "Display on ", displayPort), display.root),
          el("div", { class: "sim-terminal" },
             el("h3", {}, "Serial ", serialPending), serialOutput, serialInput)),
       el("div", { class: "sim-group" }, el("h3", { text: "Special function registers" }),
          sfrTable),
       el("div", { class: "sim-group" }, el("h3", { text: "Internal RAM" }), ramTable)));

  function setStatus(text, kind = "") {
    status.textContent = text;
    status.className = `sim-status ${kind}`;
    pane.dataset.state = running ? "running" : (program ? "stopped" : "empty");
  }

  function enable() {
    const ready = sim !== null && program !== null;
    for (const control of [runButton, stepButton, overButton, cursorButton, resetButton]) {
      control.disabled = !ready || running;
    }
    pauseButton.disabled = !running;
  }

  function buildTables() {
    sfrCells = sim.sfrNames().filter(({ address }) => sim.cpu === "8052" || address < 0xC8 ||
                                                         address > 0xCD)
      .map(({ name, address }) => {
        const value = el("span", { class: "value" });
        sfrTable.append(el("span", { class: "reg", title: `${hex2(address)}h` },
                           el("span", { class: "name", text: name }), value));
        return { address, value };
      });
    ramTable.replaceChildren();
    const head = el("tr", {}, el("th"));
    for (let i = 0; i < 16; i++) head.append(el("th", { text: hex2(i).slice(1) }));
    ramTable.append(head);
    ramCells = [];
    for (let row = 0; row < sim.iramSize(); row += 16) {
      const tr = el("tr", {}, el("th", { text: hex2(row) }));
      for (let i = 0; i < 16; i++) {
        const td = el("td");
        ramCells.push(td);
        tr.append(td);
      }
      ramTable.append(tr);
    }
  }

  function newSimulator() {
    sim?.destroy();
    sim = new Simulator(exports, cpu.value);
    sim.setCrystal(Number(crystal.value) * 1e6);
    sfrTable.replaceChildren();
    buildTables();
  }

  function cyclesByLine() {
    const cycles = [0];
    for (let line = 1; line <= sim.lineCount(); line++) cycles.push(sim.lineCycles(line));
    return cycles;
  }

  function applyBreakpoints() {
    if (!sim) return;
    sim.clearBreakpoints();
    for (const line of breakpointLines(view.state)) {
      const address = sim.lineAddress(line);
      if (address >= 0) sim.setBreakpoint(address, true);
    }
  }

  function load(hex, listing) {
    stop();
    const problem = sim.load(hex, listing);
    if (problem) {
      program = null;
      setStatus(`The object cannot be loaded: ${problem}`, "failed");
      enable();
      return;
    }
    program = { hex, listing };
    // How many programs the pane has loaded: lets a script wait for the next one.
    pane.dataset.loads = String(Number(pane.dataset.loads ?? 0) + 1);
    serialShown = 0;
    serialOutput.textContent = "";
    applyBreakpoints();
    showCycles(view, cyclesByLine());
    previous = null;
    refresh(true);
    setStatus("Program loaded: Run, Step, or click the gutter for a breakpoint.");
    enable();
  }

  /// Takes a good assembly of the editor's text: a new object starts a fresh chip; the same
  /// object with another listing (a comment edited) keeps the chip where it is.
  async function take(result, source, syntax) {
    if (view.state.doc.toString() !== source) return;
    let { object, listing } = result;
    if (result.format !== "hex") {
      try {
        const response = await fetch("api/assemble", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ version: 1, source, syntax, format: "hex", argument: null }),
        });
        const body = await response.json();
        if (!response.ok || body.exit_status !== 0) return;
        ({ object, listing } = body);
      } catch (error) {
        setStatus(`The server did not answer: ${error.message}`, "failed");
        return;
      }
      if (view.state.doc.toString() !== source) return;
    }
    if (program && program.hex === object) {
      if (program.listing !== listing) {
        sim.setListing(listing);
        program.listing = listing;
        applyBreakpoints();
        showCycles(view, cyclesByLine());
        refresh(false);
      }
      return;
    }
    load(object, listing);
  }

  function refresh(markChanges) {
    if (!sim) return;
    const now = sim.snapshot();
    const before = markChanges && previous ? previous : now;
    const pc = sim.pc();
    const sfr = (address) => now.sfr[address - 0x80];
    const psw = sfr(0xD0);
    const setValue = (cell, text, changed) => {
      if (cell.textContent !== text) cell.textContent = text;
      cell.classList.toggle("changed", changed);
    };
    const changedSfr = (address) => before.sfr[address - 0x80] !== now.sfr[address - 0x80];
    setValue(registerCells.PC, hex4(pc), false);
    setValue(registerCells.A, hex2(sfr(0xE0)), changedSfr(0xE0));
    setValue(registerCells.B, hex2(sfr(0xF0)), changedSfr(0xF0));
    setValue(registerCells.PSW, hex2(psw), changedSfr(0xD0));
    setValue(registerCells.SP, hex2(sfr(0x81)), changedSfr(0x81));
    setValue(registerCells.DPTR, hex2(sfr(0x83)) + hex2(sfr(0x82)),
             changedSfr(0x82) || changedSfr(0x83));
    flagCells.forEach((cell, i) => cell.classList.toggle("on", (psw >> (7 - i) & 1) === 1));
    const bank = psw & 0x18;
    bankLabel.textContent = `bank ${bank >> 3}`;
    rCells.forEach((cell, n) => setValue(cell, hex2(now.iram[bank + n]),
                                         before.iram[bank + n] !== now.iram[bank + n]));
    for (const { address, value } of sfrCells) {
      setValue(value, hex2(sfr(address)), changedSfr(address));
    }
    ramCells.forEach((cell, i) => setValue(cell, hex2(now.iram[i]), before.iram[i] !== now.iram[i]));

    const litWhenHigh = ledLevel.value === "high";
    portRows.forEach(({ leds, levels }, port) => {
      const pins = sim.portPins(port);
      const drive = sim.portDrive(port);
      leds.forEach((led, bit) => {
        const high = (pins >> bit & 1) === 1;
        led.classList.toggle("lit", high === litWhenHigh);
        led.classList.toggle("pulled", (drive >> bit & 1) === 0);
        led.dataset.level = high ? "1" : "0";
      });
      levels.textContent = `pins ${hex2(pins)} latch ${hex2(sim.portLatch(port))}`;
    });
    const segments = sim.portPins(Number(displayPort.value));
    display.segments.forEach((segment, bit) =>
      segment.classList.toggle("on", ((segments >> bit & 1) === 1) === litWhenHigh));

    const output = sim.serialOutput(serialShown);
    if (output.length > 0) {
      serialShown += output.length;
      serialOutput.append(new TextDecoder("latin1").decode(output).replace(/\r\n?/g, "\n"));
      serialOutput.scrollTop = serialOutput.scrollHeight;
    }
    const pending = sim.serialPending();
    serialPending.textContent = pending > 0 ? `(${pending} bytes on their way to RXD)` : "";

    const seconds = sim.seconds();
    const time = seconds < 1 ? `${(seconds * 1e3).toFixed(3)} ms` : `${seconds.toFixed(6)} s`;
    let rate = "";
    if (running && runStarted) {
      const wall = (performance.now() - runStarted.wall) / 1000;
      const perSecond = Number(crystal.value) * 1e6 / 12;
      if (wall > 0.2) rate = ` · ${((sim.cycles() - runStarted.cycles) / wall / perSecond)
        .toFixed(1)}× real time`;
    }
    clock.textContent = `${sim.cycles()} cycles · ${time} at ${crystal.value} MHz${rate}`;
    pane.dataset.cycles = String(sim.cycles());
    if (!running) showCurrentLine(view, sim.addressLine(pc));
  }

  function where() {
    const pc = sim.pc();
    const line = sim.addressLine(pc);
    return line > 0 ? `line ${line} (PC ${hex4(pc)})` : `PC ${hex4(pc)}`;
  }

  function stopped(reason) {
    const texts = {
      breakpoint: ["Breakpoint at ", ""],
      arrived: ["Stopped at ", ""],
      halted: ["The program halted (a jump to itself that no interrupt can leave) at ", ""],
      undefined_opcode: ["Undefined opcode A5 at ", "failed"],
      power_down: ["Power-down at ", "failed"],
    };
    const [text, kind] = texts[reason] ?? ["Paused at ", ""];
    running = false;
    refresh(true);
    setStatus(text + where() + (reason === "power_down" ? ": only Reset leaves it" : ""), kind);
    enable();
  }

  function frame() {
    if (!running) return;
    const started = performance.now();
    const perSecond = Number(crystal.value) * 1e6 / 12;
    let result = "limit";
    let chunk = 20000;
    while (result === "limit" && performance.now() - started < FRAME_BUDGET_MS) {
      let cycles = chunk;
      if (speed.value === "real") {
        const due = realTimeStart.cycles + (started - realTimeStart.wall) / 1000 * perSecond -
          sim.cycles();
        if (due > MAX_LAG_S * perSecond) {
          realTimeStart = { wall: started, cycles: sim.cycles() };
          break;
        }
        if (due < 1) break;
        cycles = Math.min(chunk, Math.ceil(due));
      }
      const before = performance.now();
      result = sim.run(cycles);
      if (performance.now() - before < 2) chunk = Math.min(chunk * 2, 4000000);
    }
    if (result !== "limit") {
      stopped(result);
      return;
    }
    refresh(false);
    const line = sim.addressLine(sim.pc());
    setStatus(`Running${line > 0 ? `, at line ${line}` : ""}…`);
    requestAnimationFrame(frame);
  }

  function start() {
    if (!program || running) return;
    running = true;
    const now = { wall: performance.now(), cycles: sim.cycles() };
    realTimeStart = now;
    runStarted = now;
    previous = sim.snapshot();
    showCurrentLine(view, 0);
    enable();
    setStatus("Running…");
    requestAnimationFrame(frame);
  }

  function stop() {
    if (!running) return;
    running = false;
    sim.clearGoal();
  }

  function stepped(event) {
    refresh(true);
    const texts = {
      instruction: "Stepped to ",
      interrupt: "Interrupt accepted: at ",
      idle: "Idle (waiting for an interrupt) at ",
      power_down: "Power-down at ",
      undefined_opcode: "Undefined opcode A5 at ",
    };
    setStatus((texts[event] ?? "") + where(),
              event === "undefined_opcode" || event === "power_down" ? "failed" : "");
  }

  runButton.addEventListener("click", start);
  pauseButton.addEventListener("click", () => {
    if (!running) return;
    stop();
    stopped("pause");
  });
  stepButton.addEventListener("click", () => {
    if (!program || running) return;
    previous = sim.snapshot();
    stepped(sim.step(IDLE_STEP_CYCLES));
  });
  overButton.addEventListener("click", () => {
    if (!program || running) return;
    if (sim.stepOverCall()) {
      start();
    } else {
      previous = sim.snapshot();
      stepped(sim.step(IDLE_STEP_CYCLES));
    }
  });
  cursorButton.addEventListener("click", () => {
    if (!program || running) return;
    const state = view.state;
    let line = state.doc.lineAt(state.selection.main.head).number;
    while (line <= sim.lineCount() && sim.lineAddress(line) < 0) line++;
    if (line > sim.lineCount()) {
      setStatus("No instruction at or after the cursor's line.", "failed");
      return;
    }
    sim.runTo(sim.lineAddress(line));
    start();
  });
  resetButton.addEventListener("click", () => {
    stop();
    previous = sim.snapshot();
    sim.reset();
    refresh(true);
    setStatus(`Reset: ${where()}`);
    enable();
  });
  cpu.addEventListener("change", () => {
    if (!exports) return;
    stop();
    newSimulator();
    if (program) load(program.hex, program.listing);
  });
  crystal.addEventListener("change", () => {
    const mhz = Number(crystal.value);
    if (sim && mhz > 0) sim.setCrystal(mhz * 1e6);
    refresh(false);
  });
  ledLevel.addEventListener("change", () => refresh(false));
  displayPort.addEventListener("change", () => refresh(false));
  serialInput.addEventListener("input", () => {
    if (!sim || serialInput.value === "") return;
    sim.serialInput(new TextEncoder().encode(serialInput.value));
    serialInput.value = "";
    refresh(false);
  });
  serialInput.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || !sim) return;
    event.preventDefault();
    sim.serialInput(new Uint8Array([13]));
    refresh(false);
  });

  function show(visible) {
    pane.hidden = !visible;
    resultPane.hidden = visible;
    toggle.setAttribute("aria-pressed", String(visible));
    toggle.textContent = visible ? "Object and listing" : "Simulator";
    if (visible && pendingResult && exports) {
      const { result, source, syntax } = pendingResult;
      pendingResult = null;
      take(result, source, syntax);
    }
  }
  toggle.addEventListener("click", () => show(pane.hidden));

  enable();
  if (missing) {
    setStatus(`The simulator is unavailable: ${missing}.`, "failed");
  } else {
    setStatus("Loading the simulator…");
    loadSimulatorModule("simulator.wasm").then((loaded) => {
      exports = loaded;
      newSimulator();
      setStatus("Assemble a program without errors to run it.");
      if (pendingResult && !pane.hidden) show(true);
    }).catch((error) => {
      setStatus(`The simulator is unavailable: ${error.message}.`, "failed");
    });
  }

  return {
    /// The page's latest assembly of `source`, read in `syntax`.
    assembled(result, source, syntax) {
      if (result.exit_status !== 0 || !result.completed) {
        if (program) {
          stop();
          program = null;
          showCycles(view, null);
          showCurrentLine(view, 0);
          setStatus("The program has errors: assemble it without errors to run it.", "failed");
          enable();
        }
        pendingResult = null;
        return;
      }
      if (!exports || pane.hidden) {
        pendingResult = { result, source, syntax };
        return;
      }
      take(result, source, syntax);
    },
  };
}
