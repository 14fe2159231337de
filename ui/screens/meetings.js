// Meetings: record fines charged at a meeting and payouts from the welfare fund, and the whole
// meeting register, a page at a time from the ledger. Whether an entry is a fine or a payout is
// the treasurer's explicit choice.
import { $, $$ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiPost, listSource } from "../lib/api.js";
import { formMsg, fieldMsg, clearFieldMsgs, onSubmit, todayText, submitBar } from "../lib/forms.js";
import { DataTable, searchField } from "../lib/table.js";
import { makePicker } from "../lib/picker.js";
import { state, word, refresh } from "../lib/store.js";
import { readNumbers } from "../lib/numbers.js";
import { confirmAmount } from "../lib/unusual.js";
import { confirmDialog } from "../lib/dialog.js";
import { kitty, kittyText } from "../lib/kitty.js";
import { isPayout, entryKind, KINDS, STATUSES, OTHER } from "../lib/meeting-kinds.js";
import { askCorrection, correctionTag, isCorrected } from "../lib/correction.js";
import { askFinePayment } from "../lib/fine-payment.js";
import { fillPayingAccounts, payingAccount, payingAccountField } from "../lib/accounts.js";

const COLUMNS = [
  { key: "meetingDate", label: "Date" },
  { key: "memberName", label: () => word("memberSingular"), html: r => html`<strong>${r.memberName}</strong>` },
  { key: "entryKind", label: "Kind", html: r => html`${r.entryKind} ${isPayout(r.entryKind) ? html`<span class="tag brand">welfare payout</span>` : ""}${correctionTag(r)}` },
  { key: "amountKES", label: "Amount", num: true, html: r => money(r.amountKES) },
  { key: "status", label: "Status", html: r => r.paidBy ? html`<span class="tag ok">Paid on ${r.paidBy}</span>` : html`<span class="tag ${/UNPAID/i.test(r.status) ? "warn" : "ok"}">${r.status}</span>` },
  { key: "notes", label: "Notes", wrap: true },
  { key: "reverse", label: "", sortable: false, html: r => isCorrected(r) ? "" : html`${payable(r) ? html`<button type="button" class="secondary small" data-pay="${r.id}">${icon("money-bill-wave")}Mark paid</button> ` : ""}\
${r.paidBy ? "" : html`<button type="button" class="secondary small" data-reverse="${r.id}">${icon("rotate-left")}Reverse</button>`}` },
];

// An unpaid fine of a registered member, not yet paid on a receipt.
function payable(r) { return !isPayout(r.entryKind) && /UNPAID/i.test(r.status) && r.memberId > 0 && !r.paidBy && !isCorrected(r); }

// What reversing an entry puts back, for the question before it is done.
function entryChanges(r) {
  if (isPayout(r.entryKind)) return [`${word("welfareLabel")}: +${kes(r.amountKES)} back`];
  if (/UNPAID/i.test(r.status)) return ["No fund changes: the fine was recorded unpaid"];
  return [`${word("fineLabel")}: \u2212${kes(r.amountKES)}`, `${r.memberName}'s ${word("fineLabel")}: \u2212${kes(r.amountKES)}`, "The dividend pool goes down with it"];
}

export default {
  id: "meetings",
  title: "Meetings",
  icon: "people-group",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-meetings" tabindex="-1">Meetings</h2><p>Fines charged at meetings, and payouts to <span data-word="memberPlural">members</span> from the <span data-word="welfareLabel">welfare fund</span>.</p></div>
      <div class="card" data-needs="canCreate">
        <h3><i class="fa fa-gavel" aria-hidden="true"></i>Record a fine or welfare payout</h3>
        <form id="meeting-form" novalidate>
          <fieldset class="choice" id="f-class">
            <legend class="sr-only">What is this entry?</legend>
            <label><input type="radio" name="entryClass" value="fine" checked><span><b>A fine or fee the <span data-word="memberSingular">member</span> pays</b>\
<small>Added to the member's <span data-word="fineLabel">fines</span> and the group's <span data-word="fineLabel">fines</span> fund, which goes to the dividend pool. An UNPAID fine is only noted.</small></span></label>
            <label><input type="radio" name="entryClass" value="payout"><span><b>A payout to the <span data-word="memberSingular">member</span></b>\
<small>Paid out of the <span data-word="welfareLabel">welfare fund</span>: the kitty goes down by the amount. Not a fine; the dividend pool is not touched.</small><small>The kitty now: <b id="f-kitty"></b></small></span></label>
          </fieldset>
          <div class="fields">
            <div class="field"><label for="f-date">Meeting date</label><input id="f-date" name="meetingDate" type="date"></div>
            <div class="field span2" data-picker="meeting-member" data-word-label="memberSingular"></div>
            <div class="field"><label for="f-kind">Kind</label><select id="f-kind" name="entryKind"></select></div>
            <div class="field" id="f-kind-other-field" hidden><label for="f-kind-other" id="f-kind-other-label">Name of the fine</label><input id="f-kind-other" name="kindName" autocomplete="off"></div>
            <div class="field"><label for="f-amount">Amount (KES)</label><input id="f-amount" name="amountKES" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="f-status">Status</label><select id="f-status" name="status"></select></div>
            <div class="field wide"><label for="f-notes">Notes</label><input id="f-notes" name="notes" autocomplete="off"></div>
            ${payingAccountField("f-account")}
          </div>
          ${submitBar("plus", "Record entry")}
        </form>
      </div>
      <div class="card"><h3><i class="fa fa-book" aria-hidden="true"></i>Meeting register</h3>
        <div class="toolbar">${searchField("meeting-search", "Search the meeting register", "Name, kind, status or notes")}</div>
        <div id="meeting-table"></div></div>`;
  },
  init() {
    const form = $("#meeting-form");
    this.member = makePicker("meeting-member");
    // A meeting is dated today at the latest, as the ledger holds it.
    $("#f-date").value = $("#f-date").max = todayText();
    $$('input[name="entryClass"]', form).forEach(r => r.addEventListener("change", () => this.showClass()));
    $("#f-kind").addEventListener("change", () => this.showOther());
    this.showClass();
    onSubmit(form, () => this.record(form));
    this.table = new DataTable($("#meeting-table"), { pageSize: 25, caption: "Meeting register", empty: "No fines or payouts recorded yet.", columns: COLUMNS, source: listSource("meeting-entries"),
      rowClass: r => isCorrected(r) ? "corrected" : "" });
    $("#meeting-table").addEventListener("click", e => {
      const b = e.target.closest("[data-reverse], [data-pay]");
      if (b?.dataset.reverse) this.reverse(Number(b.dataset.reverse));
      else if (b?.dataset.pay) this.pay(Number(b.dataset.pay));
    });
    this.table.bindSearch($("#meeting-search"));
  },
  entryClass() { return $('#meeting-form input[name="entryClass"]:checked').value; },
  // The kinds and statuses follow the chosen class.
  showClass() {
    const cls = this.entryClass();
    setHtml($("#f-kind"), html`${KINDS[cls].map(k => html`<option>${k}</option>`)}<option value="${OTHER}">${cls === "fine" ? "Another fine (name it)" : "Another payout (name it)"}</option>`);
    setHtml($("#f-status"), html`${STATUSES[cls].map(st => html`<option>${st}</option>`)}`);
    $("#f-kind-other-label").textContent = cls === "fine" ? "Name of the fine" : "Name of the payout";
    // Only a payout takes money out of an account.
    $("#f-account").closest(".field").hidden = cls !== "payout";
    this.showOther();
  },
  showOther() {
    $("#f-kind-other-field").hidden = $("#f-kind").value !== OTHER;
    fieldMsg($("#f-kind-other"), "");
  },
  async record(form) {
    const f = form.elements;
    clearFieldMsgs(form);
    const nums = readNumbers(form);
    if (!nums) return;
    const cls = this.entryClass();
    const built = entryKind(cls, f.entryKind.value, f.kindName.value);
    if (built.error) { fieldMsg(f.kindName, built.error); f.kindName.focus(); return; }
    if (!await confirmAmount(nums.amountKES ?? 0, cls === "fine" ? "fine" : "payout")) return;
    if (cls === "payout" && !await this.confirmOverdraw(nums.amountKES ?? 0)) return;
    const body = { meetingDate: f.meetingDate.value, memberId: this.member.value, memberName: this.member.nameText(),
      entryKind: built.kind, amountKES: nums.amountKES ?? 0, status: f.status.value, notes: f.notes.value,
      ...(cls === "payout" ? payingAccount(f.accountId) : {}) };
    let answer = await apiPost("/api/meeting-fine", body);
    // The same entry typed minutes ago is recorded again only when the treasurer says so.
    if (!answer.ok && answer.repeatOf) {
      if (!await confirmDialog("Record the same entry again?", answer.error, "Record it again")) { formMsg(form, "Not recorded: it is already in the register."); return; }
      answer = await apiPost("/api/meeting-fine", { ...body, confirmRepeat: true });
    }
    if (!answer.ok) { formMsg(form, answer.error); return; }
    const done = `Recorded: ${built.kind}, ${kes(body.amountKES)}.`;
    // Several entries are usually recorded for the same meeting.
    const date = f.meetingDate.value;
    form.reset(); f.meetingDate.value = date; this.member.clear(); this.showClass();
    await refresh();
    formMsg(form, done, "ok");
    this.member.input.focus({ preventScroll: true });
  },
  // Reverses an entry recorded in error with a new entry of the negated amount, once the
  // treasurer confirms it and gives the reason.
  async reverse(id) {
    const r = this.table.view.find(row => row.id === id);
    if (!r) return;
    const reason = await askCorrection({ title: `Reverse this ${isPayout(r.entryKind) ? "payout" : "fine"}?`,
      text: `${r.entryKind}, ${kes(r.amountKES)}, ${r.memberName}, ${r.meetingDate}. A reversing entry takes it back; this one stays in the register, marked reversed.`,
      changes: entryChanges(r), okLabel: "Reverse entry" });
    if (!reason) return;
    const answer = await apiPost("/api/meeting-reverse", { id, reason });
    const form = $("#meeting-form");
    if (!answer.ok) { formMsg(form, answer.error); return; }
    await refresh();
    formMsg(form, `Reversed: ${r.entryKind}, ${kes(r.amountKES)} (entry ${id}), by entry ${answer.data.id}.`, "ok");
  },
  // Marks an unpaid fine paid: the ledger posts a receipt with it as the fines part.
  async pay(id) {
    const r = this.table.view.find(row => row.id === id);
    if (!r) return;
    const how = await askFinePayment(r);
    if (!how) return;
    const answer = await apiPost("/api/meeting-pay", { id, ...how });
    const form = $("#meeting-form");
    if (!answer.ok) { formMsg(form, answer.error); return; }
    await refresh();
    formMsg(form, `Paid: ${r.entryKind}, ${kes(r.amountKES)} (entry ${id}), on receipt ${answer.data.receiptNo}.`, "ok");
  },
  // A payout above the kitty's balance is recorded only when the treasurer confirms it.
  async confirmOverdraw(amount) {
    const kit = kitty(state);
    if (amount <= kit.balance + 0.005) return true;
    const fund = word("welfareLabel");
    return confirmDialog(`Pay out more than the ${fund} holds?`,
      `The ${fund} ${kit.overdrawn ? "is already o" + kittyText(kit).slice(1) : "holds " + kittyText(kit)}. Paying ${kes(amount)} leaves it overdrawn by ${kes(amount - kit.balance)}.`, "Record the payout");
  },
  route() { return fillPayingAccounts($("#f-account")); },
  render(state) {
    $("#f-kitty").textContent = kittyText(kitty(state));
    return this.table.reload();
  },
};
