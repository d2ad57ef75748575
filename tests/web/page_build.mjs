// Builds the page (web/build.mjs) into the build tree for the server tests, when the page's
// npm packages are installed (npm ci in web/, which tests/install_deps.sh runs).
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
for (const file of ["index.html", "app.js", "style.css", "examples/index.json"]) {
  if (!existsSync(path.join(args.docroot, file))) fail(`the page has no ${file}`);
}
console.log("page built");
