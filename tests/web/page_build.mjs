// Builds the page (web/build.mjs) into the build tree for the server tests, when the page's
// npm packages are installed (npm ci in web/, which tests/install_deps.sh runs); and once more
// without WebAssembly (TARVIK_EMXX=none), as a machine without emscripten builds it.
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { needTools, testArguments, fail } from "./support.mjs";

const args = testArguments();
const web = path.join(args["source-dir"], "web");
needTools(existsSync(path.join(web, "node_modules", "esbuild")) ? [] : ["web/node_modules"]);
const built = spawnSync(process.execPath,
                        [path.join(web, "build.mjs"), args.docroot, args["words-tool"]],
                        { stdio: "inherit" });
if (built.status !== 0) fail("web/build.mjs failed");
for (const file of ["index.html", "app.js", "style.css", "simulator.css", "examples/index.json"]) {
  if (!existsSync(path.join(args.docroot, file))) fail(`the page has no ${file}`);
}
const bare = `${args.docroot}-without-wasm`;
const bareBuild = spawnSync(process.execPath,
                            [path.join(web, "build.mjs"), bare, args["words-tool"]],
                            { env: { ...process.env, TARVIK_EMXX: "none" }, encoding: "utf8" });
if (bareBuild.status !== 0) fail(`web/build.mjs without em++ failed: ${bareBuild.stderr}`);
if (!bareBuild.stdout.includes("built without WebAssembly")) {
  fail(`the build without em++ does not say so: ${bareBuild.stdout}`);
}
if (existsSync(path.join(bare, "simulator.wasm"))) fail("the page without em++ has a module");
if (!existsSync(path.join(bare, "app.js"))) fail("the page without em++ has no app.js");
console.log(existsSync(path.join(args.docroot, "simulator.wasm"))
  ? "page built, with the simulator" : "page built, without the simulator (no em++)");
