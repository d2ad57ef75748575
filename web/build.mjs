// Builds the page into one folder that the web server serves as it is:
//   node build.mjs [OUTDIR] [WORDS_TOOL]
// OUTDIR defaults to web/dist. WORDS_TOOL is the build's tarvik_language_words program, which
// prints the language's words from the assembler's tables (by default the one of the werror
// or default preset's build tree); the highlighter is built with them, and the page's format
// menu must offer exactly the assembler's formats.
// app.js is the bundle of src/main.js with CodeMirror; index.html and style.css are copied;
// examples/ receives the example programs and index.json, the menu's list of them.
// simulator.wasm is the simulator compiled from src/ by emscripten's em++ (TARVIK_EMXX names
// another one; TARVIK_EMXX=none builds the page without it, which then says why it cannot run
// programs).
import { build } from "esbuild";
import { execFile, execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const here = path.dirname(fileURLToPath(import.meta.url));
const outdir = path.resolve(process.argv[2] ?? path.join(here, "dist"));
const examplesDir = path.join(here, "..", "examples");

const wordsTool = process.argv[3] ?? ["build-werror", "build-default"]
  .map((tree) => path.join(here, "..", tree, "tarvik_language_words")).find(existsSync);
if (wordsTool === undefined) {
  console.error("build.mjs: no tarvik_language_words; build the assembler first or name it");
  process.exit(1);
}
const words = JSON.parse(execFileSync(wordsTool, { encoding: "utf8" }));
const formatMenu = /<select id="format">[^]*?<\/select>/
  .exec(await readFile(path.join(here, "index.html"), "utf8"))?.[0] ?? "";
const pageFormats = [...formatMenu.matchAll(/<option value="([^"]+)"[^>]*>[^<]*:/g)]
  .map((match) => match[1]);
if ([...pageFormats].sort().join(" ") !== [...words.formats].sort().join(" ")) {
  console.error(`build.mjs: the format menu offers ${pageFormats.join(", ")}, ` +
                `the assembler has ${words.formats.join(", ")}`);
  process.exit(1);
}

/// The sources the module is made of: its binding and, through their includes, every source
/// file whose header it reaches.
async function simulatorSources(srcDir) {
  const sources = [];
  const seen = new Set();
  const visit = async (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    if (file.endsWith(".cpp")) sources.push(file);
    const text = await readFile(path.join(srcDir, file), "utf8");
    for (const [, header] of text.matchAll(/^\s*#\s*include\s*"([^"]+)"/gm)) {
      await visit(header);
      const body = header.replace(/\.h$/, ".cpp");
      if (body !== header && existsSync(path.join(srcDir, body))) await visit(body);
    }
  };
  await visit("simulate/wasm_api.cpp");
  return sources;
}

/// Compiles the simulator into outdir/simulator.wasm; returns null when it was built, or why
/// it was not.
async function buildSimulator() {
  const emxx = process.env.TARVIK_EMXX ?? "em++";
  if (emxx === "none") return "this page was built without WebAssembly (TARVIK_EMXX=none)";
  const run = promisify(execFile);
  // Debian's em++ runs its JavaScript tools with the system's Node.js modules.
  const env = { ...process.env, NODE_PATH: [process.env.NODE_PATH, "/usr/share/nodejs"]
    .filter(Boolean).join(":") };
  try {
    await run(emxx, ["--version"], { env });
  } catch (_) {
    return `this page was built without WebAssembly: ${emxx} (emscripten) was not found`;
  }
  const srcDir = path.join(here, "..", "src");
  const sources = await simulatorSources(srcDir);
  const work = await mkdtemp(path.join(os.tmpdir(), "tarvik-wasm-"));
  try {
    const flags = ["-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-I", srcDir];
    const objects = sources.map((file, i) => path.join(work, `${i}.o`));
    let next = 0;
    const worker = async () => {
      while (next < sources.length) {
        const i = next++;
        await run(emxx, [...flags, "-c", path.join(srcDir, sources[i]), "-o", objects[i]], { env });
      }
    };
    const jobs = Math.max(1, Math.min(8, os.cpus().length));
    await Promise.all(Array.from({ length: jobs }, worker));
    // A module of its own: no JavaScript glue, one stub import (WASI's proc_exit).
    await run(emxx, ["-O2", "-sSTANDALONE_WASM", "--no-entry", "-o",
                     path.join(outdir, "simulator.wasm"), ...objects], { env });
  } catch (error) {
    console.error(`build.mjs: em++ failed:\n${error.stderr ?? error.message}`);
    process.exit(1);
  } finally {
    await rm(work, { recursive: true, force: true });
  }
  return null;
}

await rm(outdir, { recursive: true, force: true });
await mkdir(path.join(outdir, "examples"), { recursive: true });
const simulatorMissing = await buildSimulator();
await build({
  entryPoints: [path.join(here, "src", "main.js")],
  bundle: true,
  format: "esm",
  minify: true,
  sourcemap: false,
  target: "es2020",
  outfile: path.join(outdir, "app.js"),
  logLevel: "warning",
  define: {
    TARVIK_LANGUAGE_WORDS: JSON.stringify(words),
    TARVIK_SIMULATOR_MISSING: JSON.stringify(simulatorMissing),
  },
});
for (const file of ["index.html", "style.css", "simulator.css"]) {
  await copyFile(path.join(here, file), path.join(outdir, file));
}

// The menu shows each example with what its first comment line says it does.
const examples = [];
for (const file of (await readdir(examplesDir)).filter((f) => f.endsWith(".asm")).sort()) {
  const text = await readFile(path.join(examplesDir, file), "utf8");
  const first = text.split("\n", 1)[0].replace(/^;\s*/, "");
  const title = first.replace(/^\S+\.asm\s*-+\s*/, "").replace(/\.$/, "");
  examples.push({ file, title });
  await copyFile(path.join(examplesDir, file), path.join(outdir, "examples", file));
}
await writeFile(path.join(outdir, "examples", "index.json"), JSON.stringify(examples, null, 1));
console.log(`page built in ${outdir}` + (simulatorMissing ? `; ${simulatorMissing}` : ""));
