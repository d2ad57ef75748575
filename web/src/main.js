// The online assembler page: an editor, the syntax, the format and its argument, and the panes
// that show
// what the handler answers. Everything the server sends is put into the page as text.
import { EditorView, basicSetup } from "codemirror";
import { EditorState, Prec } from "@codemirror/state";
import { keymap } from "@codemirror/view";
import { indentLess, insertTab } from "@codemirror/commands";
import { linter, lintGutter, setDiagnostics } from "@codemirror/lint";
import { tarvikLanguage } from "./tarvik_language.js";
import { createSimulatorPanel } from "./simulator_panel.js";

/* global TARVIK_LANGUAGE_WORDS */
const API = "api/assemble";
const STORAGE_KEY = "tarvik-web-state";
const DEBOUNCE_MS = 400;

// File names for the downloads, by format.
const objectFileNames = {
  hex: "prog.hex", srec2: "prog.s19", srec3: "prog.s28", srec4: "prog.s37",
  tdr: "prog.txt", byte: "prog.txt", od: "prog.txt",
};
// What -A means for the formats that read it.
const argumentHints = {
  srec2: "added to every address (default 0)",
  srec3: "added to every address (default 0)",
  srec4: "added to every address (default 0)",
  tdr: "address offset (default 65536)",
};

const defaultSource = `; Press Ctrl+Enter to assemble, or pick an example above.
        .org    0
start:  mov     a,#12h
        add     a,#34h
        mov     P1,a
        sjmp    start
`;

const $ = (id) => document.getElementById(id);
const formatSelect = $("format");
const syntaxSelect = $("syntax");
// The source languages, as -fsyntax= names them; the first is the one a link without it means.
const syntaxes = ["default", "intel"];
const argumentInput = $("argument");
const autoBox = $("auto");
const statusLine = $("status");

/// The page's state as the URL fragment holds it: syntax (absent for the default one), format,
/// argument (absent for none), source.
function readFragment() {
  if (location.hash.length < 2) return null;
  const params = new URLSearchParams(location.hash.slice(1));
  if (!params.has("source")) return null;
  return {
    source: params.get("source"),
    syntax: params.get("syntax") || syntaxes[0],
    format: params.get("format") || "hex",
    argument: params.has("argument") ? params.get("argument") : null,
  };
}

function fragmentOf(state) {
  const params = new URLSearchParams();
  if (state.syntax !== syntaxes[0]) params.set("syntax", state.syntax);
  params.set("format", state.format);
  if (state.argument !== null) params.set("argument", state.argument);
  params.set("source", state.source);
  return "#" + params.toString();
}

function readStorage() {
  try {
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEY));
    if (saved && typeof saved.source === "string" && typeof saved.format === "string") {
      return { source: saved.source, format: saved.format,
               syntax: typeof saved.syntax === "string" ? saved.syntax : syntaxes[0],
               argument: typeof saved.argument === "string" ? saved.argument : null };
    }
  } catch (_) {
    // A stored state that cannot be read is ignored.
  }
  return null;
}

function currentState() {
  return {
    source: view.state.doc.toString(),
    syntax: syntaxSelect.value,
    format: formatSelect.value,
    argument: argumentInput.disabled || argumentInput.value === "" ? null : argumentInput.value,
  };
}

/// Keeps the state in the fragment (without a history entry per key) and in local storage.
function saveState() {
  const state = currentState();
  history.replaceState(null, "", fragmentOf(state));
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(state));
  } catch (_) {
    // Storage may be full or switched off; the fragment still holds the state.
  }
}

function applyFormat() {
  const hint = argumentHints[formatSelect.value];
  argumentInput.disabled = hint === undefined;
  argumentInput.placeholder = hint ?? "not used";
  argumentInput.title = hint ?? "this format has no argument";
}

// Said after the next result: what choosing an example did with the text it replaced.
let replacedNote = null;

function setStatus(text, kind) {
  statusLine.textContent = text;
  statusLine.className = kind ?? "";
}

const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, "0");

function rangesText(ranges) {
  if (ranges.length === 0) return "no bytes";
  const shown = ranges.slice(0, 6).map((r) =>
    r.length === 1 ? hex4(r.start) : `${hex4(r.start)}-${hex4(r.start + r.length - 1)}`);
  if (ranges.length > 6) shown.push(`… ${ranges.length - 6} more`);
  return shown.join(", ");
}

/// The editor range of a diagnostic: its columns when known, otherwise the whole line. A
/// range of no width (a place between two characters) is shown on the character after it.
function diagnosticRange(doc, record) {
  const number = Math.min(Math.max(record.line, 1), doc.lines);
  const line = doc.line(number);
  if (record.line < 1) return { from: 0, to: Math.min(doc.length, line.to) };
  if (record.column > 0) {
    const from = Math.min(line.from + record.column - 1, line.to);
    const end = Math.min(line.from + Math.max(record.end_column ?? 0, record.column) - 1, line.to);
    return { from, to: Math.max(end, Math.min(from + 1, line.to)) };
  }
  const text = line.text;
  const indent = text.length - text.trimStart().length;
  return { from: line.from + indent, to: line.to };
}

/// The record's fixes as actions on its marker: each replaces its columns, counted from where
/// the diagnostic's range now begins, so that an edit elsewhere does not move it.
function fixActions(record) {
  return (record.fixes ?? []).map((fix) => ({
    name: fix.text === "" ? "Fix: delete" : `Fix: write '${fix.text}'`,
    apply(view, from) {
      const start = from + fix.column - record.column;
      view.dispatch({ changes: { from: start, to: start + fix.end_column - fix.column,
                                 insert: fix.text } });
    },
  }));
}

function describe(record) {
  return record.hint ? `${record.message}\nHint: ${record.hint}` : record.message;
}

let lastResult = null;
let simulator = null;

// What each kind of diagnostic means for the run, in the list.
const kindNames = { fatal: "error, stops the assembly", error: "error", warning: "warning" };

function showDiagnostics(records) {
  const doc = view.state.doc;
  const diagnostics = records.map((record) => {
    const { from, to } = diagnosticRange(doc, record);
    return {
      from, to,
      severity: record.kind === "warning" ? "warning" : "error",
      source: kindNames[record.kind] ?? record.kind,
      message: describe(record),
      actions: fixActions(record),
    };
  });
  view.dispatch(setDiagnostics(view.state, diagnostics));

  const list = $("diagnostic-list");
  list.replaceChildren();
  if (records.length === 0) {
    const none = document.createElement("li");
    none.className = "none";
    none.textContent = "No diagnostics.";
    list.append(none);
    return;
  }
  records.forEach((record, i) => {
    const item = document.createElement("li");
    item.className = record.kind;
    const button = document.createElement("button");
    button.type = "button";
    const kind = document.createElement("span");
    kind.className = "kind";
    kind.textContent = kindNames[record.kind] ?? record.kind;
    const where = record.line > 0
      ? `line ${record.line}${record.column > 0 ? `, column ${record.column}` : ""}: ` : "";
    button.append(kind, document.createTextNode(where + record.message));
    if (record.hint) {
      const hint = document.createElement("span");
      hint.className = "hint";
      hint.textContent = record.hint;
      button.append(hint);
    }
    button.addEventListener("click", () => {
      const { from } = diagnostics[i];
      view.dispatch({ selection: { anchor: from }, scrollIntoView: true });
      view.focus();
    });
    item.append(button);
    list.append(item);
  });
}

let shownRuns = 0;

function showResult(result, elapsed, source, syntax) {
  lastResult = result;
  // How many results the page has shown: lets a script wait for the next one.
  statusLine.dataset.runs = String(++shownRuns);
  $("object").textContent = result.object;
  $("listing").textContent = result.listing;
  $("messages").textContent = result.messages;
  showDiagnostics(result.diagnostics);
  const parts = [
    `exit status ${result.exit_status}`,
    result.completed ? "completed" : "stopped",
    `${result.bytes} byte${result.bytes === 1 ? "" : "s"}`,
    rangesText(result.ranges),
    `${elapsed} ms`,
  ];
  if (replacedNote !== null) parts.push(replacedNote);
  replacedNote = null;
  setStatus(parts.join(" · "), result.exit_status === 0 ? "" : "failed");
  simulator?.assembled(result, source, syntax);
}

let sequence = 0;

async function assemble() {
  const ticket = ++sequence;
  const state = currentState();
  setStatus("Assembling…", "busy");
  const started = performance.now();
  let response;
  let body;
  try {
    response = await fetch(API, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ version: 1, ...state }),
    });
    body = await response.json();
  } catch (error) {
    if (ticket === sequence) setStatus(`The server did not answer: ${error.message}`, "failed");
    return;
  }
  // A newer request is on its way; its answer is the one to show.
  if (ticket !== sequence) return;
  const elapsed = Math.round(performance.now() - started);
  if (!response.ok || body.error) {
    const message = body.error ? body.error.message : response.statusText;
    setStatus(`HTTP ${response.status}: ${message}`, "failed");
    return;
  }
  showResult(body, elapsed, state.source, state.syntax);
}

let timer = null;
function scheduleAssemble() {
  clearTimeout(timer);
  if (autoBox.checked) timer = setTimeout(assemble, DEBOUNCE_MS);
}

function assembleNow() {
  clearTimeout(timer);
  assemble();
  return true;
}

function download(text, name) {
  const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

async function loadExamples() {
  const select = $("examples");
  try {
    const response = await fetch("examples/index.json");
    const examples = await response.json();
    for (const example of examples) {
      const option = document.createElement("option");
      option.value = example.file;
      option.textContent = example.title ? `${example.file}: ${example.title}` : example.file;
      select.append(option);
    }
  } catch (_) {
    select.disabled = true;
  }
  select.addEventListener("change", async () => {
    if (!select.value) return;
    const response = await fetch("examples/" + encodeURIComponent(select.value));
    const text = await response.text();
    // The text it replaces stays in the editor's history.
    if (view.state.doc.toString() !== pristineText) {
      replacedNote = `${select.value} replaced your text: Ctrl+Z brings it back`;
    }
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    pristineText = text;
    select.value = "";
    assembleNow();
  });
}

/// The reference's line for the instruction on the cursor's line: its operand forms, as the
/// assembler's instruction-form rows spell them.
function showReference(state) {
  const text = state.doc.lineAt(state.selection.main.head).text;
  const word = /^\s*(?:[A-Za-z_]\w*\s*:)?\s*([A-Za-z]+)\b/.exec(text)?.[1]?.toLowerCase();
  const forms = word === undefined ? undefined : TARVIK_LANGUAGE_WORDS.forms[word];
  $("reference-forms").textContent = forms === undefined
    ? "The cursor on an instruction shows its operand forms here."
    : `${word.toUpperCase()} ${forms.map((form) => form || "(no operand)").join(" · ")}`;
}

/// Enter: a new line indented by one tab when the line before is indented, however deeply,
/// so that indentation never piles up; otherwise not indented.
function newLineOneStep(view) {
  const { state } = view;
  const range = state.selection.main;
  const before = state.doc.lineAt(range.from).text;
  const indented = /^\s+\S/.test(before);
  const insert = "\n" + (indented ? "\t" : "");
  view.dispatch(state.update({
    changes: { from: range.from, to: range.to, insert },
    selection: { anchor: range.from + insert.length },
    scrollIntoView: true,
    userEvent: "input",
  }));
  return true;
}

const initial = readFragment() ?? readStorage() ?? { source: defaultSource, format: "hex",
                                                      syntax: syntaxes[0], argument: null };
// The text as an example or the greeting left it: replacing it loses nothing.
let pristineText = defaultSource;
if (objectFileNames[initial.format] === undefined) initial.format = "hex";
formatSelect.value = initial.format;
if (!syntaxes.includes(initial.syntax)) initial.syntax = syntaxes[0];
syntaxSelect.value = initial.syntax;
argumentInput.value = initial.argument ?? "";
applyFormat();

// The editor lives in a shadow root: there its styles are constructed style sheets, which the
// page's Content-Security-Policy allows, where style elements would need 'unsafe-inline'.
const editorRoot = $("editor").attachShadow({ mode: "open" });
const view = new EditorView({
  root: editorRoot,
  parent: editorRoot,
  state: EditorState.create({
    doc: initial.source,
    extensions: [
      Prec.highest(keymap.of([
        { key: "Ctrl-Enter", run: assembleNow },
        { key: "Mod-Enter", run: assembleNow },
        // Tab writes a tab, as the columns of a source want; Escape then Tab leaves the editor.
        { key: "Tab", run: insertTab, shift: indentLess },
        { key: "Enter", run: newLineOneStep },
      ])),
      basicSetup,
      tarvikLanguage,
      EditorView.theme({
        "&": { height: "100%", backgroundColor: "#fff" },
        ".cm-scroller": { fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace',
                          fontSize: "13px" },
      }),
      // The handler supplies the diagnostics; this source only gives the gutter its place.
      linter(null),
      lintGutter(),
      EditorView.updateListener.of((update) => {
        if (update.docChanged || update.selectionSet) showReference(update.state);
        if (update.docChanged) {
          saveState();
          scheduleAssemble();
        }
      }),
    ],
  }),
});
window.tarvikEditor = view;
simulator = createSimulatorPanel(view, $("simulator-pane"), $("simulator-toggle"));
$("reference-directives").textContent =
  TARVIK_LANGUAGE_WORDS.directives.map((word) => "." + word).join(" ");
showReference(view.state);

formatSelect.addEventListener("change", () => {
  applyFormat();
  saveState();
  assembleNow();
});
syntaxSelect.addEventListener("change", () => {
  saveState();
  assembleNow();
});
argumentInput.addEventListener("input", () => {
  saveState();
  scheduleAssemble();
});
autoBox.addEventListener("change", scheduleAssemble);
$("assemble").addEventListener("click", assembleNow);
$("copy-link").addEventListener("click", async () => {
  saveState();
  try {
    await navigator.clipboard.writeText(location.href);
    setStatus("Link copied.");
  } catch (_) {
    setStatus("Copy the address bar: it holds the link.");
  }
});
$("download-object").addEventListener("click", () => {
  if (lastResult) download(lastResult.object, objectFileNames[lastResult.format] ?? "prog.txt");
});
$("download-listing").addEventListener("click", () => {
  if (lastResult) download(lastResult.listing, "prog.lst");
});
document.addEventListener("keydown", (event) => {
  if (event.ctrlKey && event.key === "Enter" && !view.hasFocus) {
    event.preventDefault();
    assembleNow();
  }
});

saveState();
loadExamples();
assemble();
