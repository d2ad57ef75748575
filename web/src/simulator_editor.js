// What the simulator adds to the editor: a gutter of breakpoints (a click toggles one), a
// gutter with each instruction's machine cycles, and the line of PC highlighted. The editor
// lives in a shadow root, so these styles come as a theme (constructed style sheets).
import { EditorView, Decoration, GutterMarker, gutter } from "@codemirror/view";
import { RangeSet, StateEffect, StateField } from "@codemirror/state";

const toggleBreakpoint = StateEffect.define({ map: (pos, mapping) => mapping.mapPos(pos) });
const setCycles = StateEffect.define();
const setCurrentLine = StateEffect.define();

class BreakpointMarker extends GutterMarker {
  constructor(className) { super(); this.className = className; }
  toDOM() {
    const dot = document.createElement("span");
    dot.className = this.className;
    dot.textContent = "●";
    return dot;
  }
}
const breakpointMarker = new BreakpointMarker("cm-sim-breakpoint");
// The gutter's width, never shown.
const breakpointSpacer = new BreakpointMarker("cm-sim-spacer");

const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(toggleBreakpoint)) continue;
      let present = false;
      set.between(effect.value, effect.value, () => { present = true; });
      set = present
        ? set.update({ filter: (from) => from !== effect.value })
        : set.update({ add: [breakpointMarker.range(effect.value)] });
    }
    return set;
  },
});

/// Machine cycles by line number (index 0 unused), or null before a program is loaded.
const cyclesField = StateField.define({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setCycles)) value = effect.value;
    return value;
  },
});

class CyclesMarker extends GutterMarker {
  constructor(cycles) { super(); this.cycles = cycles; }
  eq(other) { return other.cycles === this.cycles; }
  toDOM() { return document.createTextNode(String(this.cycles)); }
}
const cyclesMarkers = new Map();
function cyclesMarker(n) {
  if (!cyclesMarkers.has(n)) cyclesMarkers.set(n, new CyclesMarker(n));
  return cyclesMarkers.get(n);
}

const currentLineDecoration = Decoration.line({ class: "cm-sim-current" });
const currentLineField = StateField.define({
  create: () => Decoration.none,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(setCurrentLine)) continue;
      set = effect.value === null ? Decoration.none
        : Decoration.set([currentLineDecoration.range(effect.value)]);
    }
    return set;
  },
  provide: (field) => EditorView.decorations.from(field),
});

/// The extensions; `onBreakpoints` is called after each toggle.
export function simulatorExtensions(onBreakpoints) {
  return [
    breakpointField,
    cyclesField,
    currentLineField,
    gutter({
      class: "cm-sim-breakpoints",
      markers: (view) => view.state.field(breakpointField),
      initialSpacer: () => breakpointSpacer,
      domEventHandlers: {
        mousedown(view, line) {
          view.dispatch({ effects: toggleBreakpoint.of(line.from) });
          onBreakpoints();
          return true;
        },
      },
    }),
    gutter({
      class: "cm-sim-cycles",
      lineMarker(view, line) {
        const cycles = view.state.field(cyclesField);
        if (cycles === null) return null;
        const n = cycles[view.state.doc.lineAt(line.from).number] ?? 0;
        return n > 0 ? cyclesMarker(n) : null;
      },
      lineMarkerChange: (update) => update.transactions.some((tr) =>
        tr.effects.some((effect) => effect.is(setCycles))),
      initialSpacer: () => cyclesMarker(88),
    }),
    EditorView.theme({
      ".cm-sim-breakpoints .cm-gutterElement": { cursor: "pointer", padding: "0 2px",
                                                  minWidth: "14px" },
      ".cm-sim-breakpoint": { color: "#c62828" },
      ".cm-sim-cycles .cm-gutterElement": { color: "#6b7a99", fontSize: "11px",
                                             padding: "0 4px 0 2px" },
      ".cm-sim-current": { backgroundColor: "#ffe58f !important" },
    }),
  ];
}

/// The line numbers that hold a breakpoint.
export function breakpointLines(state) {
  const lines = [];
  const iterator = state.field(breakpointField).iter();
  for (; iterator.value !== null; iterator.next()) lines.push(state.doc.lineAt(iterator.from).number);
  return lines;
}

export function showCycles(view, cycles) {
  view.dispatch({ effects: setCycles.of(cycles) });
}

/// Highlights line `number` (from 1), or nothing for 0; scrolls it into view.
export function showCurrentLine(view, number) {
  if (number < 1 || number > view.state.doc.lines) {
    view.dispatch({ effects: setCurrentLine.of(null) });
    return;
  }
  const line = view.state.doc.line(number);
  view.dispatch({ effects: [setCurrentLine.of(line.from), EditorView.scrollIntoView(line.from)] });
}
