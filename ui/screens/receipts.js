// Receipts: post a contribution or loan repayment and show its receipts, look one up by
// number or M-Pesa code, and the whole receipt book, a page at a time from the ledger.
import { $ } from "../lib/dom.js";
import { html, icon } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiGet, apiPost, listSource } from "../lib/api.js";
import { formMsg, onSubmit, submitBar, todayText } from "../lib/forms.js";
import { readNumbers, numberOf } from "../lib/numbers.js";
import { confirmDialog } from "../lib/dialog.js";
import { confirmAmount } from "../lib/unusual.js";
import { DataTable, searchField, stamp } from "../lib/table.js";
import { makePicker } from "../lib/picker.js";
import { showReceipt } from "../lib/document.js";
import { lookupMarkup, wireLookup } from "../lib/lookup.js";
import { askCorrection, correctionTag, isCorrected } from "../lib/correction.js";
import { state, membersById, word, refresh } from "../lib/store.js";
import { offerReceiptMessage } from "../lib/send-message.js";
import { collectMarkup, wireCollect, isGatewayReference } from "../lib/collect-payment.js";
import { addReceiptPrinterButton } from "../lib/receipt-printer.js";

// The amount inputs that add up to the total received.
const AMOUNT_INPUTS = ["r-sh", "r-wf", "r-ln", "r-fn"];

const MODE_KEY = "tandaro.paymentMode";
const CASH = /^cash$/i;
const MPESA = /m-pesa/i;
// M-Pesa confirmation codes are 10 letters and digits.
const MPESA_CODE = /^[A-Z0-9]{10}$/i;

const COLUMNS = [
  { key: "receiptNo", label: "Receipt no.", html: r => html`<span class="nobr">${r.receiptNo}</span>${correctionTag(r)}` },
  { key: "createdAt", label: "Date", html: r => stamp(r.createdAt) },
  { key: "memberName", label: () => word("memberSingular"), html: r => html`<strong>${r.memberName}</strong> <span class="tag">${r.memberNo}</span>` },
  { key: "paymentMode", label: "Mode" },
  { key: "refCode", label: "Code", nowrap: true },
  { key: "sharesPaidKES", label: () => word("sharesLabel"), num: true, html: r => money(r.sharesPaidKES) },
  { key: "welfarePaidKES", label: () => word("welfareLabel"), num: true, html: r => money(r.welfarePaidKES) },
  { key: "loanRepaidKES", label: "Loan", num: true, html: r => money(r.loanRepaidKES) },
  { key: "finesPaidKES", label: () => word("fineLabel"), num: true, html: r => money(r.finesPaidKES) },
  { key: "totalPaidKES", label: "Total", num: true, html: r => html`<strong>${money(r.totalPaidKES)}</strong>` },
  { key: "view", label: "", sortable: false, html: r => html`<button type="button" class="secondary small" data-receipt="${r.receiptNo}">${icon("eye")}View</button>\
${isCorrected(r) ? "" : html` <button type="button" class="secondary small" data-reverse="${r.receiptNo}">${icon("rotate-left")}Reverse</button>`}` },
];

// What reversing a receipt takes back, part by part, for the question before it is done.
function receiptChanges(r) {
  const parts = [[word("sharesLabel"), r.sharesPaidKES], [word("welfareLabel"), r.welfarePaidKES],
    ["Loan repayment (the loan balance goes back up)", r.loanRepaidKES], [word("fineLabel"), r.finesPaidKES]];
  return [...parts.filter(([, v]) => v > 0.004).map(([label, v]) => `${label}: \u2212${kes(v)}`),
    `Total: \u2212${kes(r.totalPaidKES)}`];
}

// The receipt number for what was typed: a receipt number in any letter case, or the M-Pesa or
// bank code of a receipt. Anything else is looked up as typed, so the ledger's own refusal shows.
async function findReceiptNo(typed) {
  for (const by of ["receiptNo", "refCode"]) {
    const answer = await apiGet("/api/list/receipts?" + new URLSearchParams({ [by]: typed, limit: 1 }));
    if (answer.ok && answer.data.rows.length) return answer.data.rows[0].receiptNo;
  }
  return typed;
}

export default {
  id: "receipts",
  title: "Receipts",
  icon: "receipt",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-receipts" tabindex="-1">Receipts</h2><p>Post a contribution or loan repayment; every payment gets a numbered passbook receipt.</p></div>
      <div class="card" data-needs="canCreate">
        <h3><i class="fa fa-receipt" aria-hidden="true"></i>Post a payment</h3>
        <form id="receipt-form" novalidate>
          <div class="fields">
            <div class="field span2" data-picker="receipt-member" data-word-label="memberSingular"></div>
            <div class="field"><label for="r-mode">Payment mode</label>
              <select id="r-mode" name="paymentMode"><option>M-Pesa Paybill</option><option>M-Pesa Till</option><option>Bank Deposit</option><option>Cash</option></select></div>
            <div class="field"><label for="r-ref">Confirmation code</label><input id="r-ref" name="refCode" autocomplete="off" placeholder="e.g. QK7ABC1234"><small id="r-ref-hint">M-Pesa or bank code; not needed for cash.</small></div>
            <div class="field"><label for="r-sh"><span data-word="sharesLabel">Shares</span> (KES)</label><input id="r-sh" name="sharesKES" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="r-wf"><span data-word="welfareLabel">Welfare</span> (KES)</label><input id="r-wf" name="welfareKES" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="r-ln">Loan repayment (KES)</label><input id="r-ln" name="loanRepayKES" autocomplete="off" inputmode="decimal"><small id="r-loan-info">Pick a member to see the loan balance.</small></div>
            <div class="field"><label for="r-fn"><span data-word="fineLabel">Fines</span> (KES)</label><input id="r-fn" name="finesKES" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="r-date">Date received</label><input id="r-date" name="receiptDate" type="date" aria-describedby="r-date-hint"><small id="r-date-hint">The day the money came; today unless it came earlier.</small></div>
            <div class="field wide"><label for="r-notes">Notes</label><input id="r-notes" name="notes" autocomplete="off"></div>
          </div>
          <div class="total-line" id="r-total" aria-live="polite">Total received: KES 0.00</div>
          ${submitBar("check", "Post receipt")}
        </form>
      </div>
      ${collectMarkup()}
      ${lookupMarkup({ name: "receipt", title: "Receipt book", label: "Look up a receipt by number or M-Pesa code", placeholder: "CHM-2026-0001", button: "Find receipt", buttonIcon: "magnifying-glass",
        filters: html`${searchField("receipt-search", "Search the receipt book", "Receipt number or code")}\
<div class="field book-member" data-picker="receipt-book-member" data-label="Receipts of one member"></div>` })}`;
  },
  init() {
    const form = $("#receipt-form");
    this.member = makePicker("receipt-member", { inGroup: true, onChange: () => { this.loanInfo(); this.collect.memberPicked(); } });
    this.collect = wireCollect(form, this.member);
    AMOUNT_INPUTS.forEach(id => $("#" + id).addEventListener("input", () => this.total()));
    // The payment mode stays as last chosen for the rest of the session.
    const mode = $("#r-mode"), kept = sessionStorage.getItem(MODE_KEY);
    if (kept && [...mode.options].some(o => o.value === kept)) mode.value = kept;
    mode.addEventListener("change", () => { sessionStorage.setItem(MODE_KEY, mode.value); this.showMode(); });
    this.showMode();
    this.resetDate();
    onSubmit(form, () => this.post(form));
    // The receipt book narrowed to one member, found by number, name or phone.
    this.bookMember = makePicker("receipt-book-member", { onChange: () => this.table.filter($("#receipt-search").value) });
    this.table = new DataTable($("#receipt-table"), { pageSize: 25, caption: "Receipt book", empty: "No receipts posted yet.", columns: COLUMNS,
      source: listSource("receipts", () => this.bookMember.value ? { memberId: this.bookMember.value } : {}),
      rowClass: r => isCorrected(r) ? "corrected" : "" });
    $("#receipt-table").addEventListener("click", e => { const b = e.target.closest("[data-reverse]"); if (b) this.reverse(b.dataset.reverse, b); });
    this.table.bindSearch($("#receipt-search"));
    wireLookup({ name: "receipt", path: "/api/receipt-view", key: "receipt", show: data => this.open(data), resolve: findReceiptNo });
  },
  async post(form) {
    const f = form.elements;
    const nums = readNumbers(form);
    if (!nums) return;
    const refCode = CASH.test(f.paymentMode.value) ? "" : f.refCode.value.trim();
    if (MPESA.test(f.paymentMode.value) && refCode && !MPESA_CODE.test(refCode) && !isGatewayReference(refCode)) {
      const go = await confirmDialog("Is this the M-Pesa code?", `\u201c${refCode}\u201d is not 10 letters and digits, the shape of an M-Pesa confirmation code (for example QK7ABC1234). A wrong code is kept on the receipt and blocks the real one.`, "Post with this code");
      if (!go) { f.refCode.focus(); return; }
    }
    const total = AMOUNT_INPUTS.reduce((s, id) => s + (nums[$("#" + id).name] ?? 0), 0);
    if (!await confirmAmount(total, "receipt")) return;
    const body = { memberId: this.member.value, paymentMode: f.paymentMode.value, refCode, sharesKES: nums.sharesKES ?? 0,
      welfareKES: nums.welfareKES ?? 0, loanRepayKES: nums.loanRepayKES ?? 0, finesKES: nums.finesKES ?? 0, notes: f.notes.value, receiptDate: f.receiptDate.value };
    const answer = await apiPost("/api/receipt", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.open(answer.data);
    offerReceiptMessage($("#receipt-doc"), { receiptNo: answer.data.receiptNo, totalKES: total, member: membersById.get(body.memberId), groupName: state.settings.groupName });
    const mode = f.paymentMode.value;
    form.reset(); f.paymentMode.value = mode; this.member.clear(); this.total(); this.showMode(); this.resetDate();
    await refresh();
    formMsg(form, `Receipt ${answer.data.receiptNo} posted.`, "ok");
    // The next member's payment starts at the picker.
    this.member.input.focus({ preventScroll: true });
  },
  // Shows a receipt with its print buttons, the receipt printer's among them.
  open(receipt) {
    showReceipt($("#receipt-doc"), receipt);
    addReceiptPrinterButton($("#receipt-doc"), receipt);
  },
  // Reverses a receipt posted in error once the treasurer confirms it and gives the reason;
  // the reversal's own receipt then shows where receipts open.
  async reverse(receiptNo, button) {
    const r = this.table.view.find(row => row.receiptNo === receiptNo);
    if (!r) return;
    const reason = await askCorrection({ title: `Reverse receipt ${receiptNo}?`,
      text: `${r.memberName} (${r.memberNo}) paid ${kes(r.totalPaidKES)}. A reversal receipt takes it back; ${receiptNo} stays in the book, marked reversed${r.refCode ? `, and its code ${r.refCode} can be posted again` : ""}.`,
      changes: receiptChanges(r), okLabel: "Reverse receipt" });
    if (!reason) return;
    const answer = await apiPost("/api/receipt-reverse", { receiptNo, reason });
    const lookup = $("#receipt-lookup");
    if (!answer.ok) { formMsg(lookup, answer.error); return; }
    this.open(answer.data);
    await refresh();
    formMsg(lookup, `Receipt ${receiptNo} reversed by ${answer.data.receiptNo}.`, "ok");
    $("#receipt-doc-card").scrollIntoView({ block: "start" });
    button.blur();
  },
  // The date received starts at today, the latest a payment can be dated.
  resetDate() {
    const date = $("#r-date");
    date.value = date.max = todayText();
  },
  // A cash payment has no confirmation code: the field is emptied and shut, so a code typed
  // before switching to cash is never stored (it would lock the code against its real payment).
  showMode() {
    const cash = CASH.test($("#r-mode").value), ref = $("#r-ref");
    if (cash) ref.value = "";
    ref.disabled = cash;
    $("#r-ref-hint").textContent = cash ? "Not used for cash." : "M-Pesa or bank code; not needed for cash.";
  },
  // Where a loan repayment will go: the active loan, or shares when there is none.
  loanInfo() {
    const m = membersById.get(this.member.value);
    const info = $("#r-loan-info");
    if (!m) { info.textContent = "Pick a member to see the loan balance."; return; }
    if (m.activeLoanBalKES > 0.009) {
      const loan = state.loans.find(l => l.memberId === m.id && l.status === "ACTIVE");
      info.textContent = `Active loan${loan ? " " + loan.loanNo : ""}: balance ${kes(m.activeLoanBalKES)}. Anything above it goes to ${word("sharesLabel")}.`;
    } else info.textContent = `No active loan: a loan repayment would be added to ${word("sharesLabel")}.`;
  },
  total() {
    const t = AMOUNT_INPUTS.reduce((s, id) => s + Math.max(0, numberOf($("#" + id))), 0);
    $("#r-total").textContent = "Total received: " + kes(t);
  },
  render() {
    this.loanInfo();
    return this.table.reload();
  },
};
