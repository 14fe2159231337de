// Receipts: post a contribution or loan repayment and show its receipts, look one up by
// number, and the list of recent receipts.
import { $ } from "../lib/dom.js";
import { html, icon } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiPost } from "../lib/api.js";
import { formMsg, onSubmit, numberOf, submitBar } from "../lib/forms.js";
import { DataTable } from "../lib/table.js";
import { makePicker } from "../lib/picker.js";
import { showReceipt } from "../lib/document.js";
import { lookupMarkup, wireLookup } from "../lib/lookup.js";
import { state, membersById, word, refresh } from "../lib/store.js";

// The amount inputs that add up to the total received.
const AMOUNT_INPUTS = ["r-sh", "r-wf", "r-ln", "r-fn"];

const COLUMNS = [
  { key: "receiptNo", label: "Receipt no." },
  { key: "createdAt", label: "Date" },
  { key: "memberName", label: () => word("memberSingular"), html: r => html`<strong>${r.memberName}</strong> <span class="tag">${r.memberNo}</span>` },
  { key: "paymentMode", label: "Mode" },
  { key: "refCode", label: "Code" },
  { key: "sharesPaidKES", label: () => word("sharesLabel"), num: true, html: r => money(r.sharesPaidKES) },
  { key: "welfarePaidKES", label: () => word("welfareLabel"), num: true, html: r => money(r.welfarePaidKES) },
  { key: "loanRepaidKES", label: "Loan", num: true, html: r => money(r.loanRepaidKES) },
  { key: "finesPaidKES", label: () => word("fineLabel"), num: true, html: r => money(r.finesPaidKES) },
  { key: "totalPaidKES", label: "Total", num: true, html: r => html`<strong>${money(r.totalPaidKES)}</strong>` },
  { key: "view", label: "", sortable: false, html: r => html`<button type="button" class="secondary small" data-receipt="${r.receiptNo}">${icon("eye")}View</button>` },
];

export default {
  id: "receipts",
  title: "Receipts",
  icon: "receipt",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-receipts" tabindex="-1">Receipts</h2><p>Post a contribution or loan repayment; every payment gets a numbered passbook receipt.</p></div>
      <div class="card">
        <h3><i class="fa fa-receipt" aria-hidden="true"></i>Post a payment</h3>
        <form id="receipt-form" novalidate>
          <div class="fields">
            <div class="field span2" data-picker="receipt-member" data-word-label="memberSingular"></div>
            <div class="field"><label for="r-mode">Payment mode</label>
              <select id="r-mode" name="paymentMode"><option>M-Pesa Paybill</option><option>M-Pesa Till</option><option>Bank Deposit</option><option>Cash</option></select></div>
            <div class="field"><label for="r-ref">Confirmation code</label><input id="r-ref" name="refCode" autocomplete="off" placeholder="e.g. QK7ABC1234"><small>M-Pesa or bank code; not needed for cash.</small></div>
            <div class="field"><label for="r-sh"><span data-word="sharesLabel">Shares</span> (KES)</label><input id="r-sh" name="sharesKES" type="number" step="0.01" min="0" inputmode="decimal"></div>
            <div class="field"><label for="r-wf"><span data-word="welfareLabel">Welfare</span> (KES)</label><input id="r-wf" name="welfareKES" type="number" step="0.01" min="0" inputmode="decimal"></div>
            <div class="field"><label for="r-ln">Loan repayment (KES)</label><input id="r-ln" name="loanRepayKES" type="number" step="0.01" min="0" inputmode="decimal"><small id="r-loan-info">Pick a member to see the loan balance.</small></div>
            <div class="field"><label for="r-fn"><span data-word="fineLabel">Fines</span> (KES)</label><input id="r-fn" name="finesKES" type="number" step="0.01" min="0" inputmode="decimal"></div>
            <div class="field wide"><label for="r-notes">Notes</label><input id="r-notes" name="notes" autocomplete="off"></div>
          </div>
          <div class="total-line" id="r-total" aria-live="polite">Total received: KES 0.00</div>
          ${submitBar("check", "Post receipt")}
        </form>
      </div>
      ${lookupMarkup({ name: "receipt", title: "Recent receipts", label: "Look up a receipt by number", placeholder: "CHM-2026-0001", button: "Find receipt", buttonIcon: "magnifying-glass" })}`;
  },
  init() {
    const form = $("#receipt-form");
    this.member = makePicker("receipt-member", { onChange: () => this.loanInfo() });
    AMOUNT_INPUTS.forEach(id => $("#" + id).addEventListener("input", () => this.total()));
    onSubmit(form, () => this.post(form));
    this.table = new DataTable($("#receipt-table"), { pageSize: 25, caption: "Recent receipts", empty: "No receipts posted yet.", columns: COLUMNS });
    wireLookup({ name: "receipt", path: "/api/receipt-view", key: "receipt", show: data => showReceipt($("#receipt-doc"), data) });
  },
  async post(form) {
    const f = form.elements;
    const body = { memberId: this.member.value, paymentMode: f.paymentMode.value, refCode: f.refCode.value, sharesKES: numberOf(f.sharesKES),
      welfareKES: numberOf(f.welfareKES), loanRepayKES: numberOf(f.loanRepayKES), finesKES: numberOf(f.finesKES), notes: f.notes.value };
    const answer = await apiPost("/api/receipt", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    showReceipt($("#receipt-doc"), answer.data);
    form.reset(); this.member.clear(); this.total();
    await refresh();
    formMsg(form, `Receipt ${answer.data.receiptNo} posted.`, "ok");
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
  render(state) {
    this.table.setRows(state.recentReceipts);
    this.loanInfo();
  },
};
