// The page in a real browser (Debian's headless Chromium, driven by playwright-core) against a
// real server: a person types a program, assembles it with Ctrl+Enter, makes an error, follows
// the diagnostic, changes the format, reloads from the copied link and downloads the object.
// Every pane must hold what the command line writes, and the browser must report no error.
import { readFileSync } from "node:fs";
import path from "node:path";
import {
  browserTest, commandLine, deadline, startServer, testArguments,
} from "./support.mjs";

const args = testArguments();
deadline(150000, "the browser test");
const { check, problems, watch, launch, finish } = await browserTest(args);

const typed = [
  ".org 0",
  "start: mov a,#5Ah",
  "add a,#0C3h",
  "mov P1,a",
  "sjmp start",
].join("\n") + "\n";

const editorText = (page) => page.evaluate(() => window.tarvikEditor.state.doc.toString());
const cursorLine = (page) => page.evaluate(() => {
  const state = window.tarvikEditor.state;
  return state.doc.lineAt(state.selection.main.head).number;
});
const text = (page, id) => page.$eval(id, (element) => element.textContent);

/// How many results the page has shown so far.
const runs = (page) => page.$eval("#status", (status) => Number(status.dataset.runs ?? 0));

/// Waits until the page shows a result after the `before`th, and no request is pending.
async function nextResult(page, before) {
  await page.waitForFunction((previous) => {
    const status = document.getElementById("status");
    return Number(status.dataset.runs ?? 0) > previous &&
      status.textContent.startsWith("exit status");
  }, before, { timeout: 10000 });
}

const server = await startServer(args);
const browser = await launch();
try {
  const context = await browser.newContext({ acceptDownloads: true,
                                             viewport: { width: 1400, height: 900 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  const page = await context.newPage();
  watch(page, "first page");
  await page.goto(server.url);
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status"));

  // Type the program in place of the greeting and assemble it with Ctrl+Enter.
  await page.click(".cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  const empty = await runs(page);
  await page.keyboard.type(typed);
  await page.keyboard.press("Control+Enter");
  await nextResult(page, empty);
  check(await editorText(page) === typed, `the editor holds ${JSON.stringify(await editorText(page))}`);
  const hex = commandLine(args, typed, "hex", null);
  check(await text(page, "#object") === hex.object, "the object pane differs from the command line's HEX");
  check(await text(page, "#listing") === hex.listing, "the listing pane differs from the command line's");
  const status = await text(page, "#status");
  check(/^exit status 0 .* 8 bytes .* 0000-0007 .* \d+ ms$/.test(status), `status line "${status}"`);

  // An error on line 3: a marker in the gutter on that line, the line underlined, the message
  // on hover.
  await page.keyboard.press("Control+Home");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  // The reference shows the operand forms of the instruction under the cursor.
  const reference = await text(page, "#reference-forms");
  check(reference === "ADD A,Rn · A,direct · A,@Ri · A,#data", `the reference reads "${reference}"`);
  await page.keyboard.press("ArrowUp");
  check((await text(page, "#reference-forms")).startsWith("MOV A,Rn · A,direct · A,@Ri · A,#data"),
        `on line 2 the reference reads "${await text(page, "#reference-forms")}"`);
  await page.keyboard.press("ArrowDown");
  const directivesShown = (await text(page, "#reference-directives")).split(" ");
  check([".org", ".db", ".equ", ".flag", ".include", ".if", ".endif"]
    .every((word) => directivesShown.includes(word)),
        `the directives read "${await text(page, "#reference-directives")}"`);
  await page.keyboard.press("End");
  await page.keyboard.type(" xyz");
  const good = await text(page, "#object");
  await page.keyboard.press("Control+Enter");
  await page.waitForSelector(".cm-lint-marker-error", { timeout: 10000 });
  const broken = await editorText(page);
  const expectedError = commandLine(args, broken, "hex", null);
  // The list says what the messages say: their pane stays closed unless opened.
  check(await page.$eval("#messages-pane", (pane) => !pane.open), "the messages pane is open");
  check(await text(page, "#messages") === expectedError.messages,
        `messages "${await text(page, "#messages")}" differ from "${expectedError.messages}"`);
  const markerBox = await (await page.$(".cm-lint-marker-error")).boundingBox();
  const lines = await page.$$(".cm-line");
  const lineBox = await lines[2].boundingBox();
  check(Math.abs(markerBox.y + markerBox.height / 2 - (lineBox.y + lineBox.height / 2)) < 4,
        `the gutter marker stands at y=${markerBox.y}, line 3 at y=${lineBox.y}`);
  check(await lines[2].$(".cm-lintRange-error") !== null, "line 3 is not underlined");
  check(await text(page, "#object") !== good, "the object pane still shows the good run");
  await page.hover(".cm-lintRange-error");
  const tooltip = await page.waitForSelector(".cm-tooltip-lint", { timeout: 5000 });
  check((await tooltip.textContent()).includes("ADD has no form"), "the hover shows no message");

  // The diagnostic in the list below takes the cursor to its line.
  await page.keyboard.press("Control+Home");
  check(await cursorLine(page) === 1, "the cursor did not go to line 1");
  const item = await page.waitForSelector("#diagnostic-list button");
  check((await item.textContent()).includes("line 3, column 13: ADD has no form"),
        `the list shows "${await item.textContent()}"`);
  check((await item.textContent()).startsWith("error, stops the assembly"),
        `the list names the kind as "${await item.textContent()}"`);
  await item.click();
  check(await cursorLine(page) === 3, `the cursor is on line ${await cursorLine(page)}, not 3`);
  check(await page.evaluate(() => window.tarvikEditor.hasFocus), "the editor has no focus");

  // Mend it, and let the page assemble by itself while typing: one more instruction.
  await page.keyboard.press("End");
  for (let i = 0; i < 4; i++) await page.keyboard.press("Backspace");
  await page.keyboard.press("Control+End");
  const before = await runs(page);
  await page.keyboard.type("nop ; <script>window.pwned = 1</script>\n");
  await nextResult(page, before);
  const source = await editorText(page);
  check(source === typed + "nop ; <script>window.pwned = 1</script>\n", "the mended source differs");
  check(await text(page, "#object") === commandLine(args, source, "hex", null).object,
        "the object assembled while typing differs from the command line's");
  check((await text(page, "#listing")).includes("<script>window.pwned = 1</script>"),
        "the listing does not show the comment as text");
  check(await page.$("#listing script") === null, "the listing pane holds a script element");
  check(await page.evaluate(() => window.pwned === undefined), "the comment ran as a script");

  // Another format.
  const hexRuns = await runs(page);
  await page.selectOption("#format", "srec2");
  await nextResult(page, hexRuns);
  const srec2 = commandLine(args, source, "srec2", null);
  check(await text(page, "#object") === srec2.object, "the srec2 object differs from the command line's");

  // The copied link, opened in a fresh browser profile, reproduces the page.
  await page.click("#copy-link");
  let link = await page.evaluate(() => navigator.clipboard.readText().catch(() => ""));
  if (!link.startsWith(server.url)) {
    problems.push(`the clipboard holds "${link}"`);
    link = page.url();
  }
  const fresh = await browser.newContext({ acceptDownloads: true,
                                           viewport: { width: 1400, height: 900 } });
  const copy = await fresh.newPage();
  watch(copy, "page from the link");
  await copy.goto(link);
  await copy.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status"));
  check(await editorText(copy) === source, "the link does not reproduce the source");
  check(await copy.$eval("#format", (select) => select.value) === "srec2",
        "the link does not reproduce the format");
  check(await text(copy, "#object") === srec2.object, "the object from the link differs");

  // Downloads save what the command line writes, under the format's name.
  for (const [button, name, expected] of [["#download-object", "prog.s19", srec2.object],
                                          ["#download-listing", "prog.lst", srec2.listing]]) {
    const [download] = await Promise.all([copy.waitForEvent("download"), copy.click(button)]);
    check(download.suggestedFilename() === name, `download named ${download.suggestedFilename()}`);
    const saved = path.join(args.work, `downloaded-${name}`);
    await download.saveAs(saved);
    check(readFileSync(saved, "utf8") === expected, `the downloaded ${name} differs`);
  }

  // Local storage brings the last state back on a plain visit, without the fragment.
  await page.goto(server.url);
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status"));
  check(await editorText(page) === source, "local storage did not keep the source");
  check(await page.$eval("#format", (select) => select.value) === "srec2",
        "local storage did not keep the format");

  // An example from the menu.
  const options = await page.$$eval("#examples option", (all) => all.map((o) => o.value));
  check(options.includes("blink.asm"), `the examples menu holds ${options}`);
  const beforeExample = await runs(page);
  await page.selectOption("#examples", "blink.asm");
  await nextResult(page, beforeExample);
  const blink = readFileSync(path.join(args["source-dir"], "examples", "blink.asm"), "utf8");
  check(await editorText(page) === blink, "the example did not load");
  check(await text(page, "#object") === commandLine(args, blink, "srec2", null).object,
        "the example's object differs");

  // The example took the place of the edited text, which the page says how to bring back.
  const exampleStatus = await text(page, "#status");
  check(exampleStatus.endsWith("blink.asm replaced your text: Ctrl+Z brings it back"),
        `after the example the status reads "${exampleStatus}"`);
  await page.click(".cm-content");
  await page.keyboard.press("Control+z");
  check(await editorText(page) === source, "Ctrl+Z did not bring the replaced text back");
  // An example that replaces an example says nothing of it.
  const beforeSecond = await runs(page);
  await page.selectOption("#examples", "blink.asm");
  await nextResult(page, beforeSecond);
  const beforeThird = await runs(page);
  await page.selectOption("#examples", "blink.asm");
  await nextResult(page, beforeThird);
  check(!(await text(page, "#status")).includes("replaced"), "an example replaced an example");

  // Tab writes a tab; Enter indents the new line one step, however deep the line before;
  // Escape and then Tab leave the editor.
  await page.click(".cm-content");
  await page.keyboard.press("Control+End");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.type("nop");
  await page.keyboard.press("Enter");
  await page.keyboard.type("ret");
  check((await editorText(page)).endsWith("\n\t\tnop\n\tret"),
        `the typed lines read ${JSON.stringify((await editorText(page)).slice(-12))}`);
  check(await page.evaluate(() => window.tarvikEditor.hasFocus), "Tab left the editor");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  check(!(await page.evaluate(() => window.tarvikEditor.hasFocus)),
        "Escape and Tab did not leave the editor");

  // A fix on a marker mends its line in one click, and the page assembles the mended text.
  // .if and .endif are highlighted as the directives they are, as .org is.
  await page.click(".cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.type(".org 0\n.if 1\nmov a #1\n.endif\n");
  await page.keyboard.press("Control+Enter");
  await page.waitForSelector(".cm-lintRange-error", { timeout: 10000 });
  await page.waitForFunction(() => document.getElementById("messages").textContent
    .startsWith("line: 3"), undefined, { timeout: 10000 });
  const classOf = (word) => page.$$eval(".cm-line span", (spans, w) =>
    spans.filter((span) => span.textContent === w).map((span) => span.className)[0] ?? "", word);
  const keywordClass = await classOf(".org");
  check(keywordClass !== "", "the .org directive is not highlighted");
  for (const word of [".if", ".endif"]) {
    check(await classOf(word) === keywordClass, `${word} is not highlighted as .org is`);
  }
  const underlined = await page.$eval(".cm-lintRange-error", (range) => range.textContent);
  check(underlined === "#", `the underline covers "${underlined}", not the '#' it points at`);
  await page.hover(".cm-lintRange-error");
  const action = await page.waitForSelector(".cm-tooltip-lint .cm-diagnosticAction",
                                            { timeout: 5000 });
  check((await action.textContent()) === "Fix: write ', '", `the fix reads "${await action.textContent()}"`);
  const offered = path.join(args.work, "fix-offered.png");
  await page.screenshot({ path: offered });
  console.log(`screenshot: ${offered}`);
  const beforeFix = await runs(page);
  await action.click();
  const mended = ".org 0\n.if 1\nmov a, #1\n.endif\n";
  check(await editorText(page) === mended, `the fix left ${JSON.stringify(await editorText(page))}`);
  await page.keyboard.press("Control+Enter");
  await nextResult(page, beforeFix);
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status 0"), undefined, { timeout: 10000 });
  check(await text(page, "#object") === commandLine(args, mended, "srec2", null).object,
        "the object of the mended source differs from the command line's");
  check(await page.$(".cm-lintRange-error") === null, "the mended line is still marked");
  const applied = path.join(args.work, "fix-applied.png");
  await page.screenshot({ path: applied });
  console.log(`screenshot: ${applied}`);

  // The Intel-style syntax, chosen in the page, reads what the default one refuses; the
  // link keeps the choice.
  const intel = "$MOD52\nCOUNT EQU 3\n\tORG 0\nSTART:\tMOV R7,#COUNT\n\tDJNZ R7,$\n\tJMP START\n\tEND\n";
  const beforeSyntax = await runs(page);
  await page.selectOption("#syntax", "intel");
  await nextResult(page, beforeSyntax);
  const beforeIntel = await runs(page);
  await page.evaluate((source) => window.tarvikEditor.dispatch({
    changes: { from: 0, to: window.tarvikEditor.state.doc.length, insert: source } }), intel);
  await nextResult(page, beforeIntel);
  const intelRun = commandLine(args, intel, "srec2", null, ["-fsyntax=intel"]);
  check(intelRun.status === 0, `the command line refused the Intel-style source: ${intelRun.messages}`);
  check(await text(page, "#object") === intelRun.object,
        "the Intel-style object differs from the command line's");
  check(page.url().includes("syntax=intel"), `the link ${page.url()} does not name the syntax`);
  await page.reload();
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("exit status"));
  check(await page.$eval("#syntax", (select) => select.value) === "intel",
        "the link does not reproduce the syntax");
  check(await text(page, "#object") === intelRun.object, "the object from the link differs");

  const screenshot = path.join(args.work, "online-assembler.png");
  await copy.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);
  await fresh.close();
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
finish();
console.log("typed, assembled, marked, followed, switched, linked, downloaded, read as Intel-style: all as the command line");
