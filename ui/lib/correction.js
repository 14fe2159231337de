// Corrections: the question asked before a receipt, loan or meeting entry is undone. It names
// the record, lists the amounts that will change, and takes the reason, which the ledger keeps
// with the correction. Resolves to the trimmed reason, or null when the treasurer keeps it.
import { $ } from "./dom.js";
import { html, setHtml } from "./html.js";

export function askCorrection({ title, text, changes, okLabel }) {
  const dialog = $("#correction-dialog"), reason = $("#correction-reason");
  $("#correction-title").textContent = title;
  $("#correction-text").textContent = text;
  setHtml($("#correction-changes"), html`${changes.map(c => html`<li>${c}</li>`)}`);
  $("#correction-ok").textContent = okLabel;
  reason.value = "";
  return new Promise(resolve => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "ok" && reason.value.trim() ? reason.value.trim() : null), { once: true });
    dialog.returnValue = "";
    dialog.showModal();
    reason.focus();
  });
}

// The tag a corrected record carries in its list.
export function correctionTag(row) {
  if (row.reversalOf) return html` <span class="tag warn" title="${row.notes || ""}">reversal of ${row.reversalOf}</span>`;
  if (row.reversedBy) return html` <span class="tag bad" title="${row.reversedReason || ""}">reversed</span>`;
  return "";
}

// A record that is part of a correction cannot be corrected again.
export function isCorrected(row) { return Boolean(row.reversalOf || row.reversedBy); }
