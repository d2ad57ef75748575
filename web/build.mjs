// Builds the page into one folder that the web server serves as it is:
//   node build.mjs [OUTDIR] [WORDS_TOOL]
// OUTDIR defaults to web/dist. WORDS_TOOL is the build's tarvik_language_words program, which
// prints the language's words from the assembler's tables (by default the one of the werror
// or default preset's build tree); the highlighter is built with them, and the page's format
// menu must offer exactly the assembler's formats.
// app.js is the bundle of src/main.js with CodeMirror; index.html and style.css are copied;
// examples/ receives the example programs and index.json, the menu's list of them.
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { copyFile, mkdir, readFile, readdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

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
const pageFormats = [...(await readFile(path.join(here, "index.html"), "utf8"))
  .matchAll(/<option value="([^"]+)"[^>]*>[^<]*:/g)].map((match) => match[1]);
if ([...pageFormats].sort().join(" ") !== [...words.formats].sort().join(" ")) {
  console.error(`build.mjs: the format menu offers ${pageFormats.join(", ")}, ` +
                `the assembler has ${words.formats.join(", ")}`);
  process.exit(1);
}

await rm(outdir, { recursive: true, force: true });
await mkdir(path.join(outdir, "examples"), { recursive: true });
await build({
  entryPoints: [path.join(here, "src", "main.js")],
  bundle: true,
  format: "esm",
  minify: true,
  sourcemap: false,
  target: "es2020",
  outfile: path.join(outdir, "app.js"),
  logLevel: "warning",
  define: { TARVIK_LANGUAGE_WORDS: JSON.stringify(words) },
});
for (const file of ["index.html", "style.css"]) {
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
console.log(`page built in ${outdir}`);
