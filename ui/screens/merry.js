// Merry-go-round: schedule who receives the pot turn by turn, one card per cycle, mark a turn
// paid out, or cancel one not yet paid.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { money, kes } from "../lib/money.js";
import { apiPost } from "../lib/api.js";
import { formMsg, msgBox, onSubmit, busyButton, todayText, submitBar } from "../lib/forms.js";
import { readNumbers } from "../lib/numbers.js";
import { confirmAmount } from "../lib/unusual.js";
import { makePicker } from "../lib/picker.js";
import { refresh } from "../lib/store.js";
import { askCorrection } from "../lib/correction.js";

const PAID = "Paid Out";
const CANCELLED = "Cancelled";

function turnRow(t, cycle) {
  const open = t.status !== PAID && t.status !== CANCELLED;
  const action = open ? html`<button type="button" class="secondary small" data-paid="${t.id}" aria-label="Mark turn ${t.turnNo} of ${cycle} paid out">${icon("check")}Mark paid out</button> \
<button type="button" class="secondary small" data-cancel="${t.id}" aria-label="Cancel turn ${t.turnNo} of ${cycle}">${icon("ban")}Cancel turn</button>` : "";
  return html`<tr class="${t.status === CANCELLED ? "corrected" : ""}"><td class="num" data-label="Turn">${t.turnNo}</td><td data-label="Payout date">${t.payoutDate}</td><td data-label="Recipient"><strong>${t.memberName}</strong></td><td class="num" data-label="Pot (KES)">${money(t.potAmountKES)}</td>\
<td data-label="Status"><span class="tag ${t.status === PAID ? "ok" : t.status === CANCELLED ? "muted" : "warn"}">${t.status}</span></td><td class="wrap" data-label="Notes">${t.notes}</td><td data-label="">${action}</td></tr>`;
}

function cycleCard(cycle, all) {
  // A cancelled turn stays listed but counts in no figure of the cycle.
  const turns = all.filter(t => t.status !== CANCELLED);
  const paid = turns.filter(t => t.status === PAID).length;
  const pot = turns.reduce((s, t) => s + t.potAmountKES, 0);
  return html`<div class="card"><h3>${icon("arrows-rotate")}${cycle} <span class="tag">${paid} of ${turns.length} paid out</span> <span class="tag brand">${kes(pot)}</span></h3>\
<div class="table-wrap" role="region" tabindex="0" aria-label="${cycle}"><table class="data"><thead><tr><th class="num" scope="col">Turn</th><th scope="col">Payout date</th><th scope="col">Recipient</th><th class="num" scope="col">Pot (KES)</th><th scope="col">Status</th><th scope="col">Notes</th><th scope="col"><span class="sr-only">Action</span></th></tr></thead>\
<tbody>${all.map(t => turnRow(t, cycle))}</tbody></table></div></div>`;
}

export default {
  id: "merry",
  title: "Merry-go-round",
  icon: "arrows-rotate",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-merry" tabindex="-1">Merry-go-round</h2><p>Schedule who receives the pot, turn by turn, and record each payout.</p></div>
      <div class="card" data-needs="canCreate">
        <h3><i class="fa fa-calendar-days" aria-hidden="true"></i>Schedule a turn</h3>
        <form id="merry-form" novalidate>
          <div class="fields">
            <div class="field"><label for="g-cycle">Cycle</label><input id="g-cycle" name="cycleName" list="cycle-names" autocomplete="off"><datalist id="cycle-names"></datalist></div>
            <div class="field"><label for="g-turn">Turn number</label><input id="g-turn" name="turnNo" autocomplete="off" inputmode="numeric"><small>Leave empty for the next turn of the cycle.</small></div>
            <div class="field"><label for="g-date">Payout date</label><input id="g-date" name="payoutDate" type="date"></div>
            <div class="field span2" data-picker="merry-member" data-word-label="memberSingular"></div>
            <div class="field"><label for="g-pot">Pot amount (KES)</label><input id="g-pot" name="potAmountKES" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="g-status">Status</label><select id="g-status" name="status"><option>Scheduled</option><option>Paid Out</option></select></div>
            <div class="field wide"><label for="g-notes">Notes</label><input id="g-notes" name="notes" autocomplete="off"></div>
          </div>
          ${submitBar("plus", "Schedule turn")}
        </form>
      </div>
      <div id="merry-cycles"></div>
      <div class="form-msg" role="alert" id="merry-list-msg"></div>`;
  },
  init() {
    const form = $("#merry-form");
    this.member = makePicker("merry-member", { inGroup: true });
    $("#g-date").value = todayText();
    $("#g-cycle").placeholder = new Date().getFullYear() + " Rotational Cycle";
    onSubmit(form, () => this.schedule(form));
    $("#merry-cycles").addEventListener("click", e => {
      const c = e.target.closest("[data-cancel]"); if (c) { this.cancel(Number(c.dataset.cancel)); return; }
      const b = e.target.closest("[data-paid]"); if (!b) return;
      busyButton(b, async () => {
        const answer = await apiPost("/api/merry-round", { id: Number(b.dataset.paid), potAmountKES: 0, status: PAID, payoutDate: "" });
        msgBox($("#merry-list-msg"), answer.ok ? "" : answer.error);
        if (answer.ok) await refresh();
      });
    });
  },
  async schedule(form) {
    const f = form.elements;
    const nums = readNumbers(form);
    if (!nums) return;
    if (!await confirmAmount(nums.potAmountKES ?? 0, "merry-go-round payout")) return;
    const body = { cycleName: f.cycleName.value, turnNo: nums.turnNo ?? 0, payoutDate: f.payoutDate.value, memberId: this.member.value,
      memberName: this.member.nameText(), potAmountKES: nums.potAmountKES ?? 0, status: f.status.value, notes: f.notes.value };
    const answer = await apiPost("/api/merry-round", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    // The next turn is usually in the same cycle.
    const cycle = f.cycleName.value;
    form.reset(); f.cycleName.value = cycle; f.payoutDate.value = todayText(); this.member.clear();
    await refresh();
    formMsg(form, "Turn scheduled.", "ok");
  },
  // Cancels a turn not yet paid out once the treasurer gives the reason; the member may then be
  // scheduled again in the cycle.
  async cancel(id) {
    const t = this.turns.find(row => row.id === id);
    if (!t) return;
    const reason = await askCorrection({ title: `Cancel turn ${t.turnNo} of ${t.cycleName}?`,
      text: `${t.memberName} was to receive ${kes(t.potAmountKES)} on ${t.payoutDate}. The turn stays in the register, marked cancelled.`,
      changes: [`${t.memberName} may be scheduled again in ${t.cycleName}`], okLabel: "Cancel turn" });
    if (!reason) return;
    const answer = await apiPost("/api/merry-cancel", { id, reason });
    msgBox($("#merry-list-msg"), answer.ok ? `Turn ${t.turnNo} of ${t.cycleName} cancelled.` : answer.error, answer.ok ? "ok" : "bad");
    if (answer.ok) await refresh();
  },
  render(state) {
    this.turns = state.merryRounds;
    const groups = new Map();
    for (const t of state.merryRounds) { if (!groups.has(t.cycleName)) groups.set(t.cycleName, []); groups.get(t.cycleName).push(t); }
    setHtml($("#cycle-names"), html`${[...groups.keys()].map(c => html`<option value="${c}">`)}`);
    setHtml($("#merry-cycles"), groups.size
      ? html`${[...groups].map(([cycle, turns]) => cycleCard(cycle, turns))}`
      : html`<div class="card"><p class="empty-note">No turns scheduled yet.</p></div>`);
  },
};
