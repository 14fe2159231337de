// The ledger's state document as the page last loaded it, the members indexed by id, and the
// group's own words. Screens read these live bindings; after a change they call refresh().
import { apiGet } from "./api.js";
import { phoneKey } from "./search.js";

export let state = null;
export let membersById = new Map();

const WORD_DEFAULTS = { memberSingular: "Member", memberPlural: "Members", sharesLabel: "Shares", welfareLabel: "Welfare", fineLabel: "Fines" };
export function word(key) { return (state && state.settings && state.settings[key]) || WORD_DEFAULTS[key]; }

// Member numbers compare the way the ledger stores them: trimmed, upper-case, no "#" or spaces.
export function normalizeMemberNo(text) { return String(text).trim().toUpperCase().replace(/[# ]/g, ""); }

const watchers = [];
// loaded(state) runs after every successful load (a promise it returns is awaited: a screen's
// register fetching its page), failed(message) when a load fails.
export function watchState(watcher) { watchers.push(watcher); }

let loadSeq = 0;
// Reloads the state; an answer overtaken by a newer load is dropped. Resolves to true when loaded.
export async function refresh() {
  const seq = ++loadSeq;
  const answer = await apiGet("/api/state");
  if (seq !== loadSeq) return false;
  if (!answer.ok) {
    for (const w of watchers) w.failed?.("Could not load the ledger: " + answer.error);
    return false;
  }
  state = answer.data;
  membersById = new Map();
  for (const m of state.members) {
    // One lower-case text per member makes searching 10,000 rows a simple scan.
    m._key = (m.memberNo + " " + m.fullName + " " + phoneKey(m.phoneNo || "") + " " + (m.nationalId || "")).toLowerCase();
    m._label = m.fullName + " (" + m.memberNo + ")";
    membersById.set(m.id, m);
  }
  // A change is reported once the screen's register shows it, not a moment before.
  await Promise.all(watchers.map(w => w.loaded?.(state)));
  return true;
}
