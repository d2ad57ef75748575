// The simulator of src/simulate/, compiled to WebAssembly by web/build.mjs: this module loads
// it and wraps its exports (src/simulate/wasm_api.cpp) as a class. Nothing of the chip is
// computed here.

/// Why DebugSession::run() returned, by its number.
export const stops = ["limit", "breakpoint", "arrived", "halted", "undefined_opcode", "power_down"];
/// StepEvent by its number.
export const stepEvents = ["instruction", "interrupt", "idle", "power_down", "undefined_opcode"];

/// Loads the module; every import it declares (only WASI's proc_exit, which a failed
/// allocation reaches) ends the call that made it.
export async function loadSimulatorModule(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  const module = await WebAssembly.compile(await response.arrayBuffer());
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== "function") continue;
    imports[from] ??= {};
    imports[from][name] = () => { throw new Error(`the simulator stopped in ${name}`); };
  }
  const instance = await WebAssembly.instantiate(module, imports);
  instance.exports._initialize?.();
  return instance.exports;
}

const encoder = new TextEncoder();

/// One chip with its program, breakpoints and goal: a DebugSession inside the module.
export class Simulator {
  constructor(exports, cpu) {
    this.x = exports;
    this.cpu = cpu;
    this.session = exports.tarvik_session_create(cpu === "8051" ? 1 : 0);
  }

  destroy() { this.x.tarvik_session_destroy(this.session); }

  bytes(pointer, length) { return new Uint8Array(this.x.memory.buffer, pointer, length); }

  cString(pointer) {
    const memory = new Uint8Array(this.x.memory.buffer);
    let end = pointer;
    while (memory[end] !== 0) end++;
    return new TextDecoder().decode(memory.subarray(pointer, end));
  }

  /// Puts bytes into the session's inbox for the next call that reads it.
  send(bytes) {
    const pointer = this.x.tarvik_inbox(this.session, bytes.length);
    this.bytes(pointer, bytes.length).set(bytes);
  }

  /// Loads an Intel HEX object and its listing; an empty text or what is wrong.
  load(hex, listing) {
    const hexBytes = encoder.encode(hex);
    const listingBytes = encoder.encode(listing);
    const all = new Uint8Array(hexBytes.length + listingBytes.length);
    all.set(hexBytes);
    all.set(listingBytes, hexBytes.length);
    this.send(all);
    return this.cString(this.x.tarvik_load(this.session, hexBytes.length));
  }

  /// A new listing of the same object: the source changed where no byte did.
  setListing(listing) {
    this.send(encoder.encode(listing));
    this.x.tarvik_set_listing(this.session);
  }

  lineCount() { return this.x.tarvik_line_count(this.session); }
  /// The address of a line's instruction, or -1.
  lineAddress(line) { return this.x.tarvik_line_address(this.session, line); }
  lineCycles(line) { return this.x.tarvik_line_cycles(this.session, line); }
  /// The line of the instruction at an address, or 0.
  addressLine(address) { return this.x.tarvik_address_line(this.session, address); }

  setBreakpoint(address, on) { this.x.tarvik_set_breakpoint(this.session, address, on ? 1 : 0); }
  clearBreakpoints() { this.x.tarvik_clear_breakpoints(this.session); }

  reset() { this.x.tarvik_reset(this.session); }
  run(maxCycles) { return stops[this.x.tarvik_run(this.session, maxCycles)]; }
  step(maxIdleCycles) { return stepEvents[this.x.tarvik_step(this.session, maxIdleCycles)]; }
  /// True when PC is at a call and the next run stops after its return.
  stepOverCall() { return this.x.tarvik_step_over_call(this.session) !== 0; }
  runTo(address) { this.x.tarvik_run_to(this.session, address); }
  clearGoal() { this.x.tarvik_clear_goal(this.session); }

  setCrystal(hz) { this.x.tarvik_set_crystal(this.session, hz); }
  cycles() { return this.x.tarvik_cycles(this.session); }
  seconds() { return this.x.tarvik_seconds(this.session); }
  pc() { return this.x.tarvik_pc(this.session); }
  modes() {
    const bits = this.x.tarvik_modes(this.session);
    return { idle: (bits & 1) !== 0, powerDown: (bits & 2) !== 0, halted: (bits & 4) !== 0 };
  }
  iramSize() { return this.x.tarvik_iram_size(this.session); }

  /// Internal RAM (256 bytes) and the SFRs 80h-FFh as an instruction reads them: a copy.
  snapshot() {
    const pointer = this.x.tarvik_snapshot(this.session);
    const copy = this.bytes(pointer, 384).slice();
    return { iram: copy.subarray(0, 256), sfr: copy.subarray(256) };
  }

  portPins(port) { return this.x.tarvik_port_pins(this.session, port); }
  portLatch(port) { return this.x.tarvik_port_latch(this.session, port); }
  portDrive(port) { return this.x.tarvik_port_drive(this.session, port); }
  drivePin(port, bit, high) { this.x.tarvik_drive_pin(this.session, port, bit, high ? 1 : 0); }

  /// Bytes that arrive at RXD at the programmed baud rate.
  serialInput(bytes) {
    this.send(bytes);
    this.x.tarvik_serial_input(this.session);
  }
  serialPending() { return this.x.tarvik_serial_pending(this.session); }
  /// The serial output from byte `from` on.
  serialOutput(from) {
    const size = this.x.tarvik_serial_output_size(this.session);
    if (from >= size) return new Uint8Array(0);
    return this.bytes(this.x.tarvik_serial_output(this.session) + from, size - from).slice();
  }

  /// The named special function registers, in address order.
  sfrNames() {
    const names = [];
    for (let i = 0; i < this.x.tarvik_sfr_count(); i++) {
      names.push({ name: this.cString(this.x.tarvik_sfr_name(i)),
                   address: this.x.tarvik_sfr_address(i) });
    }
    return names;
  }
}
