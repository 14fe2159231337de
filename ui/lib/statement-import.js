// Importing a statement as M-Pesa gives it: the business portal's export (CSV, Excel .xlsx or
// .xls) or the personal full statement (PDF, perhaps locked with a password). The file is read
// here and sent in Base64; the ledger previews every row with its verdict and stores nothing,
// the treasurer changes the decisions they disagree with, and "Confirm import" sends the same
// file again with those decisions. The ledger judges every row again as it imports, so a
// preview left open while someone else imports cannot post a payment twice.
import { $ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { kes } from "./money.js";
import { apiPost } from "./api.js";
import { formMsg, msgBox, onSubmit, busyButton, submitBar } from "./forms.js";
import { DataTable } from "./table.js";
import { makePicker } from "./picker.js";
import { membersById, refresh } from "./store.js";
import { can } from "/orvane-shell.js";
import { startDecisions, previewColumns, changedChoices, isImportable } from "./statement-rows.js";
import { splitFields, splitTotalText, readSplit, clearSplit, SPLIT_INPUTS } from "./payment-split.js";
import { recordAsExpense } from "./statement-expense.js";
import { showImportSummary, openImportReport, figureTiles, PastImports } from "./statement-summary.js";

const ACCEPT = ".csv,.xls,.xlsx,.pdf,text/csv,application/pdf,application/vnd.ms-excel,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
// The refusals that mean the file is a PDF locked with a password.
const LOCKED = /password/i;

export function statementImportMarkup() {
  return html`<div class="card" data-needs="canCreate" id="statement-card">
    <h3>${icon("file-import")}Import a statement from M-Pesa</h3>
    <p class="hint">The statement as M-Pesa gives it: the business portal's export (CSV, Excel .xlsx or .xls) or the M-PESA full statement (PDF). You see every row first; nothing is posted until you confirm.</p>
    <form id="statement-form" novalidate>
      <label class="drop-zone" id="statement-drop" for="statement-file">${icon("cloud-arrow-up")}<span>Drop the statement file here, or <u>choose it</u></span><small id="statement-file-name"></small></label>
      <input id="statement-file" class="sr-only" type="file" accept="${ACCEPT}">
      <div class="field" id="statement-password-field" hidden><label for="statement-password">Statement password</label><input id="statement-password" type="password" autocomplete="off" aria-describedby="statement-password-hint"><small id="statement-password-hint">For a statement sent by e-mail: the account holder's ID number.</small></div>
      ${submitBar("eye", "Preview statement")}
    </form>
  </div>
  <div class="card" id="statement-preview-card" hidden>
    <h3>${icon("list-check")}<span id="statement-preview-title">Statement preview</span></h3>
    <div class="stats" id="statement-preview-counts"></div>
    <div id="statement-preview-table"></div>
    <div class="form-msg" role="alert" id="statement-row-msg"></div>
    <form id="statement-edit" hidden novalidate style="margin-top:14px">
      <fieldset>
        <legend id="statement-edit-title">Change the match</legend>
        <div class="fields">
          <div class="field span2" data-picker="statement-member" data-word-label="memberSingular"></div>
          <div class="field"><label for="statement-edit-as">Post as</label><select id="statement-edit-as"><option value="">As the account typed says</option><option value="split">Split over several accounts</option></select></div>
        </div>
        ${splitFields("statement-split", "ss")}
        <div class="actions"><button type="submit" class="primary">${icon("check")}Use this match</button><button type="button" class="secondary" id="statement-edit-cancel">Cancel</button></div>
        <div class="form-msg" role="alert"></div>
      </fieldset>
    </form>
    <form id="statement-confirm" novalidate>
      <div class="actions"><button type="submit" class="primary">${icon("check-double")}Confirm import</button><button type="button" class="secondary" id="statement-discard">Discard preview</button></div>
      <div class="form-msg" role="alert"></div>
    </form>
  </div>
  <div class="card" id="statement-result-card" hidden><div id="statement-result"></div></div>
  <div class="card" id="statement-past-card">
    <h3>${icon("clock-rotate-left")}Statement imports</h3>
    <div id="statement-past"></div>
    <div class="form-msg" role="alert"></div>
    <div class="statement-report" hidden><div></div></div>
  </div>`;
}

// The largest statement file the server reads, and what it says of a larger one.
const MAX_STATEMENT_BYTES = 50 * 1024 * 1024;
const TOO_LARGE = "The file is larger than 50 MB, too large for a statement. Export a shorter period and choose that file.";

// Reads a file as Base64 (the part of its data: address after the comma).
function base64Of(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^[^,]*,/, ""));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

export function wireStatementImport() {
  const form = $("#statement-form"), fileInput = $("#statement-file"), drop = $("#statement-drop");
  const editForm = $("#statement-edit"), confirmForm = $("#statement-confirm");
  let file = null, upload = null, rows = [], editing = null;
  const table = new DataTable($("#statement-preview-table"), { pageSize: 50, caption: "Statement rows and what importing does with them", columns: previewColumns(() => can("canRecordExpenses")) });
  const member = makePicker("statement-member", { inGroup: true });

  function choose(chosen) {
    file = chosen || null;
    $("#statement-file-name").textContent = file ? file.name : "";
    $("#statement-password-field").hidden = true;
    $("#statement-password").value = "";
    formMsg(form, "");
  }
  fileInput.addEventListener("change", () => choose(fileInput.files[0]));
  drop.addEventListener("dragover", e => { e.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", e => { e.preventDefault(); drop.classList.remove("over"); choose(e.dataTransfer.files[0]); });

  function showPreview(data) {
    rows = data.rows;
    startDecisions(rows);
    const s = data.summary;
    $("#statement-preview-title").textContent = `Statement preview: ${upload.fileName}`;
    setHtml($("#statement-preview-counts"), figureTiles([["Rows read", s.rowsRead], ["Matched", s.matched, kes(s.matchedKES)], ["Ambiguous", s.ambiguous],
      ["Unmatched", s.unmatched], ["Not member payments", s.notMemberPayment], ["Already imported", s.alreadyImported], ["Cannot be read", s.unreadable]]));
    table.setRows(rows);
    stopEdit();
    msgBox($("#statement-row-msg"), "");
    formMsg(confirmForm, rows.some(isImportable) ? "" : "No row of this statement would be posted or parked.", "ok");
    $("#statement-preview-card").hidden = false;
    $("#statement-result-card").hidden = true;
  }

  onSubmit(form, async () => {
    if (!file) { formMsg(form, "Choose the statement file first."); return; }
    // Sent as Base64, a file near the limit would pass the server's cap on a request's size
    // first; the server's own message is given here instead.
    if (file.size > MAX_STATEMENT_BYTES) { formMsg(form, TOO_LARGE); return; }
    let content;
    try { content = await base64Of(file); } catch (e) { formMsg(form, "Could not read the file " + file.name + "."); return; }
    const password = $("#statement-password").value;
    const body = { fileName: file.name, contentBase64: content, ...(password ? { password } : {}) };
    const answer = await apiPost("/api/statement-preview", body);
    if (!answer.ok) {
      if (LOCKED.test(answer.error)) { $("#statement-password-field").hidden = false; $("#statement-password").focus(); }
      formMsg(form, answer.error);
      return;
    }
    upload = body;
    showPreview(answer.data);
  });

  function startEdit(row) {
    editing = row;
    $("#statement-edit-title").textContent = `Change the match of ${row.receiptNo}: ${kes(row.paidInKES)} from ${row.payerName || row.payerPhone || "an unknown payer"}`;
    member.clear();
    if (row.decision.startsWith("post:")) member.setValue(Number(row.decision.slice(5)));
    clearSplit(editForm);
    if (row.split) SPLIT_INPUTS.forEach(name => editForm.elements[name].value = row.split[name] || "");
    $("#statement-edit-as").value = row.split ? "split" : "";
    showSplit();
    formMsg(editForm, "");
    editForm.hidden = false;
    member.input.focus();
  }
  function stopEdit() { editForm.hidden = true; editing = null; }
  function showSplit() {
    $("#statement-split").hidden = $("#statement-edit-as").value !== "split";
    if (editing) $("#statement-split-total").textContent = splitTotalText(editForm, editing.paidInKES);
  }
  $("#statement-edit-as").addEventListener("change", showSplit);
  SPLIT_INPUTS.forEach(name => editForm.elements[name].addEventListener("input", () => { formMsg(editForm, ""); showSplit(); }));
  $("#statement-edit-cancel").addEventListener("click", () => { stopEdit(); table.renderBody(); });
  onSubmit(editForm, async () => {
    if (!editing) return;
    if (!member.value || !membersById.has(member.value)) { formMsg(editForm, "Choose the member this payment belongs to."); return; }
    let split = null;
    if ($("#statement-edit-as").value === "split" && !(split = readSplit(editForm, editing.paidInKES))) return;
    editing.decision = "post:" + member.value;
    editing.split = split;
    stopEdit();
    table.renderBody();
  });

  const host = $("#statement-preview-table");
  host.addEventListener("change", e => {
    const select = e.target.closest("select[data-decide]");
    if (!select) return;
    const row = rows[Number(select.dataset.decide)];
    if (select.value === "edit") { startEdit(row); table.renderBody(); return; }
    row.decision = select.value;
    row.split = null;
  });
  host.addEventListener("click", e => {
    const button = e.target.closest("button[data-expense]");
    if (!button) return;
    busyButton(button, async () => {
      const row = rows[Number(button.dataset.expense)];
      const recorded = await recordAsExpense(row);
      msgBox($("#statement-row-msg"), recorded.message, recorded.ok ? "ok" : "bad");
      if (recorded.ok) { row.expenseId = recorded.id; table.renderBody(); }
    });
  });

  function discard() {
    upload = null; rows = [];
    stopEdit();
    $("#statement-preview-card").hidden = true;
    fileInput.value = "";
    choose(null);
  }
  $("#statement-discard").addEventListener("click", discard);
  // A report opens in the card of the button that asked for it.
  const result = $("#statement-result"), pastCard = $("#statement-past-card");
  for (const card of [result, pastCard]) card.addEventListener("click", e => {
    const button = e.target.closest("button[data-report]");
    if (button) busyButton(button, () => openImportReport($(".statement-report", card), $(".form-msg", card), button.dataset.report));
  });
  const past = new PastImports($("#statement-past"));
  onSubmit(confirmForm, async () => {
    if (!upload) return;
    const answer = await apiPost("/api/statement-import", { ...upload, choices: changedChoices(rows) });
    if (!answer.ok) { formMsg(confirmForm, answer.error); return; }
    const fileName = upload.fileName;
    discard();
    showImportSummary(result, fileName, answer.data);
    await Promise.all([refresh(), past.reload()]);
  });
  // The list of imports is read when the screen is shown.
  return () => past.reload();
}
