// M-Pesa: import the paybill statement (matched payments are posted, the rest parked), import a
// statement as M-Pesa gives it after a preview (ui/lib/statement-import.js), the statement
// template, assigning a parked payment to a member (whole or split over the accounts as a
// receipt is), and dismissing one that is no member's payment. The navigation shows how
// many payments are parked, whichever screen is open.
import { $ } from "../lib/dom.js";
import { html, setHtml } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiPost, listSource } from "../lib/api.js";
import { formMsg, msgBox, onSubmit, busyButton, submitBar } from "../lib/forms.js";
import { SPLIT_INPUTS, splitFields, splitTotalText, readSplit, clearSplit } from "../lib/payment-split.js";
import { askCorrection } from "../lib/correction.js";
import { DataTable, stamp } from "../lib/table.js";
import { makePicker } from "../lib/picker.js";
import { showReceipt } from "../lib/document.js";
import { phoneText } from "../lib/phone.js";
import { state, refresh, watchState, word } from "../lib/store.js";
import { saveFile } from "../lib/save-file.js";
import { statementImportMarkup, wireStatementImport } from "../lib/statement-import.js";

const TEMPLATE_HEADER = "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference(MemberNo_or_MemberNo-LOAN),PaidInKES";

const COLUMNS = [
  { key: "refCode", label: "Code", nowrap: true },
  { key: "txTime", label: "Time", html: u => stamp(u.txTime) },
  { key: "senderName", label: "Sender" },
  { key: "senderPhone", label: "Phone", nowrap: true, html: u => phoneText(u.senderPhone) },
  { key: "accountHint", label: "Account typed" },
  { key: "amountKES", label: "Amount", num: true, html: u => html`<strong>${money(u.amountKES)}</strong>` },
  { key: "assign", label: "", sortable: false, html: u => html`<span class="nobr"><button type="button" class="primary small" data-assign="${u.id}">Assign\u2026</button> <button type="button" class="secondary small" data-dismiss="${u.id}" aria-label="Dismiss ${u.refCode}">Dismiss\u2026</button></span>` },
];

const DISMISSED_COLUMNS = [
  { key: "refCode", label: "Code", nowrap: true },
  { key: "txTime", label: "Time", html: u => stamp(u.txTime) },
  { key: "senderName", label: "Sender" },
  { key: "amountKES", label: "Amount", num: true, html: u => money(u.amountKES) },
  { key: "dismissedReason", label: "Why dismissed" },
  { key: "dismissedBy", label: "By" },
  { key: "dismissedAt", label: "When", html: u => stamp(u.dismissedAt) },
];

function showParkedCount(state) {
  const open = state.kpis.unmatchedMpesaCount, badge = $("#nav-unmatched");
  badge.hidden = !open;
  badge.textContent = open ? String(open) : "";
  badge.setAttribute("aria-label", open + " parked payments");
  const menuBadge = $("#menu-badge");
  menuBadge.hidden = !open;
  menuBadge.textContent = badge.textContent;
  menuBadge.setAttribute("aria-label", open + " parked payments");
}

const assignForm = () => $("#assign-form");

function downloadTemplate() {
  saveFile("chama_mpesa_template.csv", new Blob([TEMPLATE_HEADER + "\r\n"], { type: "text/csv" }));
}

export default {
  id: "mpesa",
  title: "M-Pesa",
  icon: "mobile-screen-button",
  navBadge: html`<span class="count" id="nav-unmatched" hidden></span>`,
  assigning: null,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-mpesa" tabindex="-1">M-Pesa</h2><p>Import the paybill statement: payments are matched to <span data-word="memberPlural">members</span> by account number or phone; the rest are parked here for you to assign.</p></div>
      <div class="grid2">
        <div class="card" data-needs="canCreate">
          <h3><i class="fa fa-upload" aria-hidden="true"></i>Import a statement</h3>
          <form id="mpesa-form" novalidate>
            <div class="field"><label for="mpesa-file">Statement CSV file</label><input id="mpesa-file" type="file" accept=".csv,text/csv,text/plain"></div>
            ${submitBar("upload", "Import statement")}
          </form>
          <div class="stats" id="mpesa-result" hidden></div>
          <div id="mpesa-skipped" hidden></div>
        </div>
        <div class="card">
          <h3><i class="fa fa-file-csv" aria-hidden="true"></i>Statement template</h3>
          <p class="hint">Columns in this order (the header line is optional). Account reference is the member number, with <code style="white-space:nowrap">-LOAN</code> for a loan repayment.</p>
          <pre class="export-list" id="template-line" style="white-space:pre-wrap;margin:0 0 10px">${TEMPLATE_HEADER}</pre>
          <div class="actions" style="margin-top:0">
            <button type="button" class="secondary" id="template-save"><i class="fa fa-file-export" aria-hidden="true"></i>Save template file</button>
            <button type="button" class="secondary" id="template-download"><i class="fa fa-download" aria-hidden="true"></i>Download header line</button>
          </div>
          <div class="form-msg" role="alert" id="template-msg"></div>
        </div>
      </div>
      ${statementImportMarkup()}
      <div class="card">
        <h3><i class="fa fa-triangle-exclamation" aria-hidden="true"></i>Parked payments <span class="tag warn" id="parked-count"></span></h3>
        <div id="parked-table"></div>
        <div class="form-msg" role="alert" id="parked-msg"></div>
        <form id="assign-form" hidden novalidate style="margin-top:14px">
          <fieldset>
            <legend id="assign-title">Assign payment</legend>
            <div class="fields">
              <div class="field span2" data-picker="assign-member" data-word-label="memberSingular"></div>
              <div class="field"><label for="assign-target">Post as</label>
                <select id="assign-target" name="allocTarget"><option value="shares" data-word="sharesLabel">Shares</option><option value="welfare" data-word="welfareLabel">Welfare</option><option value="loan">Loan repayment</option><option value="split">Split over several accounts</option></select></div>
            </div>
            ${splitFields("assign-split", "a")}
            <div class="actions"><button type="submit" class="primary"><i class="fa fa-check" aria-hidden="true"></i>Assign payment</button><button type="button" class="secondary" id="assign-cancel">Cancel</button></div>
            <div class="form-msg" role="alert"></div>
          </fieldset>
        </form>
      </div>
      <div class="card" id="assign-doc-card" hidden><div id="assign-doc"></div></div>
      <div class="card">
        <h3><i class="fa fa-ban" aria-hidden="true"></i>Dismissed payments</h3>
        <p class="hint">Payments that were no member's payment. They stay on record, and their codes keep the same payment from being imported again.</p>
        <div id="dismissed-table"></div>
      </div>`;
  },
  init() {
    watchState({ loaded: showParkedCount });
    const form = $("#mpesa-form");
    onSubmit(form, () => this.importStatement(form));
    $("#template-save").addEventListener("click", e => busyButton(e.currentTarget, async () => {
      const answer = await apiPost("/api/template", {});
      msgBox($("#template-msg"), answer.ok ? "Template saved to " + answer.data.filePath : answer.error, answer.ok ? "ok" : "bad");
    }));
    $("#template-download").addEventListener("click", downloadTemplate);
    this.table = new DataTable($("#parked-table"), {
      pageSize: 25, caption: "Parked M-Pesa payments", empty: "No parked payments: every imported payment found its member.", columns: COLUMNS,
    });
    this.member = makePicker("assign-member", { inGroup: true });
    $("#parked-table").addEventListener("click", e => {
      const b = e.target.closest("[data-assign], [data-dismiss]");
      if (b && b.dataset.assign) this.startAssign(Number(b.dataset.assign));
      else if (b) this.dismiss(Number(b.dataset.dismiss), b);
    });
    this.dismissed = new DataTable($("#dismissed-table"), { pageSize: 25, caption: "Dismissed M-Pesa payments", empty: "No payment has been dismissed.",
      columns: DISMISSED_COLUMNS, source: listSource("unmatched", () => ({ status: "DISMISSED" })) });
    $("#assign-target").addEventListener("change", () => this.showSplit());
    SPLIT_INPUTS.forEach(name => assignForm().elements[name].addEventListener("input", () => { formMsg(assignForm(), ""); this.splitTotal(); }));
    $("#assign-cancel").addEventListener("click", () => this.stopAssign());
    const assign = $("#assign-form");
    onSubmit(assign, () => this.assign(assign));
    this.reloadImports = wireStatementImport();
  },
  async importStatement(form) {
    const file = $("#mpesa-file").files[0];
    if (!file) { formMsg(form, "Choose the statement CSV file first."); return; }
    let text;
    try { text = await file.text(); } catch (e) { formMsg(form, "Could not read the file " + file.name + "."); return; }
    const answer = await apiPost("/api/import-mpesa", { csvContent: text });
    if (!answer.ok) { formMsg(form, answer.error); return; }
    const d = answer.data;
    const box = $("#mpesa-result");
    const tiles = [["Rows read", d.rowsRead], ["Matched and posted", d.matchedCount], ["Parked for you", d.unmatchedCount],
      ["Skipped (already seen)", d.skippedDupes], ["Refused (not a payment)", d.refusedCount]];
    setHtml(box, html`${tiles.map(([k, v]) => html`<div class="kpi"><div class="k">${k}</div><div class="v">${v}</div></div>`)}`);
    box.hidden = false;
    this.showSkipped(d.skippedRows);
    form.reset();
    await refresh();
    formMsg(form, `Imported ${file.name}.`, "ok");
  },
  // Every row the import did not store, by its line in the file, so none goes unexplained.
  showSkipped(rows) {
    const list = $("#mpesa-skipped");
    list.hidden = !rows.length;
    setHtml(list, rows.length ? html`<h4>Rows not stored</h4><table class="data"><caption class="sr-only">Statement rows not stored</caption>
      <thead><tr><th scope="col">Line</th><th scope="col">Code</th><th scope="col">Why</th></tr></thead>
      <tbody>${rows.map(r => html`<tr><td class="num">${r.line}</td><td>${r.code}</td><td>${r.reason}</td></tr>`)}</tbody></table>` : html``);
  },
  startAssign(id) {
    const u = state.unmatchedMpesa.find(x => x.id === id); if (!u) return;
    this.assigning = id;
    const form = $("#assign-form");
    $("#assign-title").textContent = `Assign ${u.refCode}: ${kes(u.amountKES)} from ${u.senderName || u.senderPhone} (account "${u.accountHint}")`;
    formMsg(form, ""); form.hidden = false;
    this.member.clear();
    clearSplit(form);
    this.showSplit();
    this.member.input.focus();
  },
  stopAssign() { $("#assign-form").hidden = true; this.assigning = null; },
  parked() { return state.unmatchedMpesa.find(x => x.id === this.assigning); },
  showSplit() {
    $("#assign-split").hidden = $("#assign-target").value !== "split";
    this.splitTotal();
  },
  // The parts typed so far against the payment, which they must make up to the cent.
  splitTotal() {
    const u = this.parked(); if (!u) return;
    $("#assign-split-total").textContent = splitTotalText(assignForm(), u.amountKES);
  },
  async assign(form) {
    const body = { unmatchedId: this.assigning, memberId: this.member.value };
    if (form.elements.allocTarget.value === "split") {
      const u = this.parked();
      if (!u) return;
      const split = readSplit(form, u.amountKES);
      if (!split) return;
      Object.assign(body, split);
    } else body.allocTarget = form.elements.allocTarget.value;
    const answer = await apiPost("/api/assign-unmatched", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.stopAssign(); this.member.clear();
    await refresh();
    showReceipt($("#assign-doc"), answer.data);
  },
  // Dismisses a parked payment that is no member's, once the treasurer gives the reason.
  async dismiss(id, button) {
    const u = state.unmatchedMpesa.find(x => x.id === id); if (!u) return;
    const reason = await askCorrection({ title: `Dismiss payment ${u.refCode}?`,
      text: `${kes(u.amountKES)} from ${u.senderName || u.senderPhone} (account "${u.accountHint}") is not a payment of any ${word("memberSingular").toLowerCase()}. It stays on record, marked dismissed, and can no longer be assigned.`,
      changes: [`Parked payments: \u2212${kes(u.amountKES)}`], okLabel: "Dismiss payment" });
    if (!reason) return;
    const answer = await apiPost("/api/unmatched-dismiss", { id, reason });
    const box = $("#parked-msg");
    if (!answer.ok) { msgBox(box, answer.error); return; }
    if (this.assigning === id) this.stopAssign();
    await refresh();
    msgBox(box, `Payment ${u.refCode} dismissed.`, "ok");
    button.blur();
  },
  render(state) {
    $("#parked-count").textContent = String(state.unmatchedMpesa.length);
    this.table.setRows(state.unmatchedMpesa);
    // The payment being assigned may have been assigned meanwhile (another tab, a re-import).
    if (this.assigning && !state.unmatchedMpesa.some(u => u.id === this.assigning)) this.stopAssign();
    return Promise.all([this.dismissed.reload(), this.reloadImports()]);
  },
};
