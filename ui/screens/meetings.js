// Meetings: record fines charged at a meeting and welfare payouts, and the meeting register.
import { $ } from "../lib/dom.js";
import { html } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiPost } from "../lib/api.js";
import { formMsg, onSubmit, numberOf, todayText, submitBar } from "../lib/forms.js";
import { DataTable } from "../lib/table.js";
import { makePicker } from "../lib/picker.js";
import { word, refresh } from "../lib/store.js";

const DEFAULT_KIND = "Late Arrival Fine";
// The ledger pays a kind naming a welfare payout out of the welfare fund.
const isPayout = kind => /WELFARE|PAYOUT/i.test(kind);

const COLUMNS = [
  { key: "meetingDate", label: "Date" },
  { key: "memberName", label: () => word("memberSingular"), html: r => html`<strong>${r.memberName}</strong>` },
  { key: "entryKind", label: "Kind", html: r => html`${r.entryKind} ${isPayout(r.entryKind) ? html`<span class="tag brand">welfare payout</span>` : ""}` },
  { key: "amountKES", label: "Amount", num: true, html: r => money(r.amountKES) },
  { key: "status", label: "Status", html: r => html`<span class="tag ${/UNPAID/i.test(r.status) ? "warn" : "ok"}">${r.status}</span>` },
  { key: "notes", label: "Notes", wrap: true },
];

export default {
  id: "meetings",
  title: "Meetings",
  icon: "people-group",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-meetings" tabindex="-1">Meetings</h2><p>Fines charged at meetings and welfare payouts. A kind containing "Welfare" or "Payout" is paid out of the <span data-word="welfareLabel">welfare fund</span>.</p></div>
      <div class="card">
        <h3><i class="fa fa-gavel" aria-hidden="true"></i>Record a fine or welfare payout</h3>
        <form id="meeting-form" novalidate>
          <div class="fields">
            <div class="field"><label for="f-date">Meeting date</label><input id="f-date" name="meetingDate" type="date"></div>
            <div class="field span2" data-picker="meeting-member" data-word-label="memberSingular"></div>
            <div class="field"><label for="f-kind">Kind</label><input id="f-kind" name="entryKind" list="entry-kinds" autocomplete="off" value="${DEFAULT_KIND}">
              <datalist id="entry-kinds"><option>Late Arrival Fine</option><option>Absenteeism Fine</option><option>Registration Fee</option><option>Welfare Payout - Bereavement</option><option>Welfare Payout - Hospital</option></datalist></div>
            <div class="field"><label for="f-amount">Amount (KES)</label><input id="f-amount" name="amountKES" type="number" step="0.01" min="0" inputmode="decimal"></div>
            <div class="field"><label for="f-status">Status</label><select id="f-status" name="status"><option value="">Usual (Paid / Disbursed)</option><option>Paid</option><option>UNPAID</option><option>Disbursed</option></select></div>
            <div class="field wide"><label for="f-notes">Notes</label><input id="f-notes" name="notes" autocomplete="off"></div>
          </div>
          ${submitBar("plus", "Record entry")}
        </form>
      </div>
      <div class="card"><h3><i class="fa fa-book" aria-hidden="true"></i>Meeting register</h3><div id="meeting-table"></div></div>`;
  },
  init() {
    const form = $("#meeting-form");
    this.member = makePicker("meeting-member");
    $("#f-date").value = todayText();
    onSubmit(form, () => this.record(form));
    this.table = new DataTable($("#meeting-table"), { pageSize: 25, caption: "Meeting register", empty: "No fines or payouts recorded yet.", columns: COLUMNS });
  },
  async record(form) {
    const f = form.elements;
    const body = { meetingDate: f.meetingDate.value, memberId: this.member.value, memberName: this.member.nameText(),
      entryKind: f.entryKind.value, amountKES: numberOf(f.amountKES), status: f.status.value, notes: f.notes.value };
    const answer = await apiPost("/api/meeting-fine", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    const done = `Recorded: ${f.entryKind.value.trim() || DEFAULT_KIND}, ${kes(body.amountKES)}.`;
    // Several entries are usually recorded for the same meeting.
    const date = f.meetingDate.value;
    form.reset(); f.meetingDate.value = date; this.member.clear();
    await refresh();
    formMsg(form, done, "ok");
  },
  render(state) { this.table.setRows(state.meetingFines); },
};
