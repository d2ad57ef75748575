// Through lighttpd on 127.0.0.1: every example, in every format (with and without -A where a
// format reads it), comes back as the command line writes it, byte for byte; the page and
// the errors of the server itself carry the security headers.
import { existsSync } from "node:fs";
import path from "node:path";
import {
  commandLine, compareWithCommandLine, deadline, examples, fail, formats, needServerTools,
  post, securityProblems, startServer, testArguments,
} from "./support.mjs";

const args = testArguments();
needServerTools(args);
deadline(120000, "the end-to-end test");

const arguments_ = { srec2: "4096", srec3: "70000", srec4: "-16", tdr: "0" };
const server = await startServer(args);
const problems = [];
let compared = 0;
try {
  for (const { file, source } of examples(args)) {
    for (const format of formats) {
      const variants = [null];
      if (arguments_[format] !== undefined) variants.push(arguments_[format]);
      for (const argument of variants) {
        const what = `${file} -F${format}${argument === null ? "" : ` -A${argument}`}`;
        const answer = await post(server.url, { source, format, argument });
        const expected = commandLine(args, source, format, argument);
        if (expected.status !== 0) problems.push(`${what}: the example does not assemble`);
        for (const problem of compareWithCommandLine(answer, expected)) {
          problems.push(`${what}: ${problem}`);
        }
        for (const problem of securityProblems(answer.headers, true)) {
          problems.push(`${what}: ${problem}`);
        }
        compared++;
      }
    }
  }

  // The page, its script and the examples menu, with the page's policy.
  // The simulator's module (when em++ built it) comes with the type that WebAssembly's
  // streaming compilation needs; the policy lets the page compile it and evaluate nothing else.
  const pageFiles = [["", "text/html"], ["app.js", "text/javascript"],
                     ["examples/index.json", "application/json"]];
  if (existsSync(path.join(args.docroot, "simulator.wasm"))) {
    pageFiles.push(["simulator.wasm", "application/wasm"]);
  }
  for (const [file, type] of pageFiles) {
    const response = await fetch(new URL(file, server.url));
    if (response.status !== 200) problems.push(`/${file}: status ${response.status}`);
    if (!(response.headers.get("content-type") ?? "").startsWith(type)) {
      problems.push(`/${file}: content type ${response.headers.get("content-type")}`);
    }
    const policy = response.headers.get("content-security-policy") ?? "";
    if (!policy.includes("script-src 'self' 'wasm-unsafe-eval';") ||
        policy.includes("unsafe-inline") || policy.includes("'unsafe-eval'")) {
      problems.push(`/${file}: policy "${policy}"`);
    }
    if (response.headers.get("x-content-type-options") !== "nosniff") {
      problems.push(`/${file}: no nosniff`);
    }
  }
  const menu = await (await fetch(new URL("examples/index.json", server.url))).json();
  if (menu.length !== examples(args).length) problems.push("the examples menu is incomplete");

  // Bodies over the limit are refused by lighttpd itself, and still answered in JSON.
  const huge = await post(server.url, JSON.stringify({ source: "x".repeat(300000), format: "hex" }));
  if (huge.status !== 413 || huge.json?.error?.code !== "too_large") {
    problems.push(`a 300 kB body: status ${huge.status} ${huge.text}`);
  }
  problems.push(...securityProblems(huge.headers, true).map((p) => `413: ${p}`));
  const get = await fetch(new URL("api/assemble", server.url));
  if (get.status !== 405) problems.push(`GET: status ${get.status}`);
} finally {
  await server.stop();
}
if (problems.length > 0) fail(`${problems.length} problems:\n  ${problems.join("\n  ")}`);
console.log(`${compared} examples and formats equal the command line's output; ` +
            "page, 405 and 413 answers carry the security headers");
