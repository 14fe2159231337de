// Loans: issue a loan with live guidance on the lending rules, open a loan's voucher, and the
// whole loan book, a page at a time from the ledger.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml, trusted } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiPost, listSource } from "../lib/api.js";
import { formMsg, onSubmit, submitBar } from "../lib/forms.js";
import { readNumbers, numberOf } from "../lib/numbers.js";
import { confirmAmount } from "../lib/unusual.js";
import { confirmDialog } from "../lib/dialog.js";
import { DataTable, searchField, stamp } from "../lib/table.js";
import { makePicker } from "../lib/picker.js";
import { showDocument } from "../lib/document.js";
import { lookupMarkup, wireLookup } from "../lib/lookup.js";
import { loanGuidance } from "../lib/loan-rules.js";
import { askCorrection } from "../lib/correction.js";
import { fillPayingAccounts, payingAccount, payingAccountField } from "../lib/accounts.js";
import { state, membersById, word, refresh } from "../lib/store.js";

const COLUMNS = [
  { key: "loanNo", label: "Loan no.", nowrap: true },
  { key: "memberName", label: "Borrower", html: l => html`<strong>${l.memberName}</strong> <span class="tag">${l.memberNo}</span>` },
  { key: "principalKES", label: "Principal", num: true, html: l => money(l.principalKES) },
  { key: "ratePctPerMonth", label: "Terms", html: l => `${l.ratePctPerMonth}% × ${l.monthsTerm} mo` },
  { key: "totalRepayableKES", label: "Total repayable", num: true, html: l => money(l.totalRepayableKES) },
  { key: "amountRepaidKES", label: "Repaid", num: true, html: l => money(l.amountRepaidKES) },
  { key: "balanceDueKES", label: "Balance", num: true, html: l => money(l.balanceDueKES) },
  { key: "guarantor1Name", label: "Guarantors", html: l => [l.guarantor1Name, l.guarantor2Name].filter(Boolean).join(", ") },
  { key: "status", label: "Status", html: l => html`<span class="tag ${STATUS_TAG[l.status] || "warn"}" title="${l.cancelReason || ""}">${l.status}</span>` },
  { key: "issuedAt", label: "Issued", html: l => stamp(l.issuedAt) },
  { key: "view", label: "", sortable: false, html: l => html`<button type="button" class="secondary small" data-voucher="${l.loanNo}">${icon("eye")}Voucher</button>\
${cancellable(l) ? html` <button type="button" class="secondary small" data-cancel="${l.loanNo}">${icon("ban")}Cancel loan</button>` : ""}` },
];
const STATUS_TAG = { CLEARED: "ok", CANCELLED: "muted" };

// Only a loan in force with nothing repaid on it can be cancelled as a mistake.
function cancellable(l) { return l.status === "ACTIVE" && l.amountRepaidKES <= 0.009; }

function showVoucher(data) {
  showDocument($("#loan-doc"), { title: `Loan voucher ${data.loanNo}`, doc: trusted(data.loanCertHTML), printLabel: "Print voucher" });
}

export default {
  id: "loans",
  title: "Loans",
  icon: "hand-holding-dollar",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-loans" tabindex="-1">Loans</h2><p>Loans backed by the borrower's own <span data-word="sharesLabel">shares</span> and up to two guarantors, at flat monthly interest.</p></div>
      <div class="card" data-needs="canCreate">
        <h3><i class="fa fa-hand-holding-dollar" aria-hidden="true"></i>Issue a loan</h3>
        <form id="loan-form" novalidate>
          <div class="grid2">
            <div class="fields">
              <div class="field wide" data-picker="loan-borrower" data-label="Borrower"></div>
              <div class="field"><label for="l-principal">Principal (KES)</label><input id="l-principal" name="principalKES" autocomplete="off" inputmode="decimal"></div>
              <div class="field"><label for="l-rate">Flat interest per month (%)</label><input id="l-rate" name="ratePctPerMonth" autocomplete="off" inputmode="decimal"></div>
              <div class="field"><label for="l-months">Term (months)</label><input id="l-months" name="monthsTerm" autocomplete="off" value="3" inputmode="numeric"></div>
              <div class="field wide" data-picker="loan-g1" data-label="First guarantor"></div>
              <div class="field wide" data-picker="loan-g2" data-label="Second guarantor (optional)"></div>
              <div class="field wide"><label for="l-purpose">Purpose</label><input id="l-purpose" name="purposeNote" autocomplete="off"></div>
              ${payingAccountField("l-account")}
            </div>
            <aside class="guidance-box" aria-labelledby="h-guidance">
              <h4 id="h-guidance"><i class="fa fa-shield-halved" aria-hidden="true"></i>Guidance before you issue</h4>
              <p class="hint">Worked out from the register; the ledger checks again when you issue.</p>
              <div id="loan-guidance" aria-live="polite"></div>
            </aside>
          </div>
          ${submitBar("check", "Issue loan")}
        </form>
      </div>
      ${lookupMarkup({ name: "loan", title: "Loan book", label: "Open a voucher by loan number", placeholder: "LN-2026-0001", button: "Open voucher", buttonIcon: "eye",
        filters: html`${searchField("loan-search", "Search the loan book", "Number or borrower")}
          <label class="sr-only" for="loan-status">Loans to show</label><select id="loan-status"><option value="">All loans</option><option value="ACTIVE">Active</option><option value="CLEARED">Cleared</option><option value="CANCELLED">Cancelled</option></select>` })}`;
  },
  init() {
    const update = () => this.guidance();
    this.borrower = makePicker("loan-borrower", { onChange: update, inGroup: true });
    this.g1 = makePicker("loan-g1", { onChange: update, inGroup: true, exclude: () => [this.borrower.value] });
    this.g2 = makePicker("loan-g2", { onChange: update, inGroup: true, exclude: () => [this.borrower.value, this.g1.value] });
    const form = $("#loan-form");
    ["l-principal", "l-rate", "l-months"].forEach(id => $("#" + id).addEventListener("input", update));
    // A loan is issued from its button only: Enter in a field never submits the form.
    form.addEventListener("keydown", e => { if (e.key === "Enter" && e.target.matches("input")) e.preventDefault(); });
    onSubmit(form, () => this.issue(form));
    this.table = new DataTable($("#loan-table"), { pageSize: 20, caption: "Loan book", empty: "No loans issued yet.", columns: COLUMNS,
      source: listSource("loans", () => ({ status: $("#loan-status").value })), rowClass: l => l.status === "CANCELLED" ? "corrected" : "" });
    $("#loan-table").addEventListener("click", e => { const b = e.target.closest("[data-cancel]"); if (b) this.cancel(b.dataset.cancel); });
    this.table.bindSearch($("#loan-search"));
    $("#loan-status").addEventListener("change", () => this.table.filter($("#loan-search").value));
    wireLookup({ name: "loan", path: "/api/loan-view", key: "voucher", show: showVoucher });
  },
  async issue(form) {
    const f = form.elements;
    const nums = readNumbers(form);
    if (!nums) return;
    if (!await confirmAmount(nums.principalKES ?? 0, "loan")) return;
    // A blank rate asks the ledger for the group's default.
    const body = { memberId: this.borrower.value, principalKES: nums.principalKES ?? 0, ratePctPerMonth: nums.ratePctPerMonth ?? -1,
      monthsTerm: nums.monthsTerm ?? 0, guarantor1Id: this.g1.value, guarantor2Id: this.g2.value, purposeNote: f.purposeNote.value,
      ...payingAccount(f.accountId) };
    if (!await this.confirmIssue(body)) return;
    const answer = await apiPost("/api/loan", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    showVoucher(answer.data);
    form.reset(); this.borrower.clear(); this.g1.clear(); this.g2.clear();
    await refresh();
    formMsg(form, `Loan ${answer.data.loanNo} issued.`, "ok");
  },
  // Money leaves the group only once the treasurer has read back who borrows what, backed by
  // whom, and what each instalment will be.
  confirmIssue(body) {
    const borrower = membersById.get(body.memberId);
    if (!borrower) return Promise.resolve(true);  // the ledger refuses it with its own message
    const rate = body.ratePctPerMonth < 0 ? state.settings.defaultMonthlyRatePct : body.ratePctPerMonth;
    const months = Math.max(1, Math.trunc(body.monthsTerm) || 1);
    const total = body.principalKES * (1 + months * rate / 100);
    const guarantors = [body.guarantor1Id, body.guarantor1Id ? body.guarantor2Id : 0].map(id => membersById.get(id)).filter(Boolean);
    return confirmDialog(`Issue a loan of ${kes(body.principalKES)} to ${borrower.fullName}?`,
      [`Borrower: ${borrower._label}`, `Principal: ${kes(body.principalKES)} at ${rate}% a month for ${months} month${months === 1 ? "" : "s"}`,
        `Guarantors: ${guarantors.length ? guarantors.map(g => g._label).join(", ") : "none"}`,
        `Instalment: about ${kes(total / months)} a month (${kes(total)} in all)`].join("\n"), "Issue loan");
  },
  // Cancels a loan issued by mistake once the treasurer confirms it and gives the reason; its
  // voucher then shows, marked cancelled.
  async cancel(loanNo) {
    const l = this.table.view.find(row => row.loanNo === loanNo);
    if (!l) return;
    const reason = await askCorrection({ title: `Cancel loan ${loanNo}?`,
      text: `${l.memberName} (${l.memberNo}) has repaid nothing on it. The loan stays in the book, marked cancelled, and counts in no total.`,
      changes: [`Loans out: \u2212${kes(l.principalKES)} principal`, `Balance due: \u2212${kes(l.balanceDueKES)}`, `${l.memberName} may borrow again`],
      okLabel: "Cancel loan" });
    if (!reason) return;
    const answer = await apiPost("/api/loan-cancel", { loanNo, reason });
    const lookup = $("#loan-lookup");
    if (!answer.ok) { formMsg(lookup, answer.error); return; }
    showVoucher(answer.data);
    await refresh();
    formMsg(lookup, `Loan ${loanNo} cancelled.`, "ok");
    $("#loan-doc-card").scrollIntoView({ block: "start" });
  },
  // The accounts may have changed on the Money screen since the form was last shown.
  route() { return fillPayingAccounts($("#l-account")); },
  render(state) {
    $("#l-rate").placeholder = `${state.settings.defaultMonthlyRatePct} (group default)`;
    this.guidance();
    return this.table.reload();
  },
  guidance() {
    const out = $("#loan-guidance");
    const borrower = membersById.get(this.borrower.value);
    if (!borrower) { setHtml(out, html`<p class="empty-note">Choose the borrower to see the loan limit and the cover needed.</p>`); return; }
    const settings = state.settings;
    const rateInput = $("#l-rate");
    const rate = rateInput.value.trim() === "" || numberOf(rateInput) < 0 ? settings.defaultMonthlyRatePct : numberOf(rateInput);
    setHtml(out, loanGuidance({
      borrower, g1: membersById.get(this.g1.value), g2: membersById.get(this.g2.value),
      principal: numberOf($("#l-principal")), rate, months: Math.max(1, Math.trunc(numberOf($("#l-months"))) || 1),
      settings, sharesWord: word("sharesLabel"),
    }));
  },
};
