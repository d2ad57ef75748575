// Builds the page into one folder that the web server serves as it is:
//   node build.mjs [OUTDIR]      (OUTDIR defaults to web/dist)
// app.js is the bundle of src/main.js with CodeMirror; index.html and style.css are copied;
// examples/ receives the example programs and index.json, the menu's list of them.
import { build } from "esbuild";
import { copyFile, mkdir, readFile, readdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const outdir = path.resolve(process.argv[2] ?? path.join(here, "dist"));
const examplesDir = path.join(here, "..", "examples");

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
