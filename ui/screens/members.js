// Members: register a member with opening balances, edit the details of one, correct an opening
// balance by an adjustment, record a member leaving the group, and the searchable register with
// each member's funds, loan and projected dividend.
import { $, $$ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { money, pct } from "../lib/money.js";
import { apiPost, listSource } from "../lib/api.js";
import { formMsg, fieldMsg, clearFieldMsgs, onSubmit, editBar, todayText } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialog.js";
import { checkPhone, phoneText } from "../lib/phone.js";
import { readNumbers, parseSignedNumber } from "../lib/numbers.js";
import { DataTable, searchField, stamp } from "../lib/table.js";
import { state, membersById, word, normalizeMemberNo, refresh } from "../lib/store.js";
import { messageButton, wireMessageButtons } from "../lib/send-message.js";

// A figure the server leaves out for a role that may not see the group's totals shows as a dash.
const shownOr = (value, format) => (value === undefined ? "—" : format(value));

const COLUMNS = [
  { key: "memberNo", label: "No." },
  // A guarantor's cover shows under the name (it wraps there, keeping the register's width):
  // what they have pledged on active loans and what is still free to back another.
  { key: "fullName", label: "Name", html: m => html`<strong>${m.fullName}</strong>${m.leftOn ? html` <span class="tag warn">Left ${m.leftOn}</span>` : ""}${m.pledgedKES > 0.004 ? html`<br><small class="cover">Pledged as guarantor ${money(m.pledgedKES)} · free cover ${money(m.freeCoverKES)}</small>` : ""}` },
  { key: "phoneNo", label: "Phone", nowrap: true, html: m => phoneText(m.phoneNo) },
  { key: "sharesKES", label: () => word("sharesLabel"), num: true, html: m => money(m.sharesKES) },
  { key: "welfareKES", label: () => word("welfareLabel"), num: true, html: m => money(m.welfareKES) },
  { key: "finesPaidKES", label: () => word("fineLabel"), num: true, html: m => money(m.finesPaidKES) },
  { key: "activeLoanBalKES", label: "Loan balance", num: true, html: m => money(m.activeLoanBalKES) },
  { key: "maxLoanEligibleKES", label: "Loan limit", num: true, html: m => money(m.maxLoanEligibleKES) },
  { key: "shareWeightPct", label: "Share weight", num: true, html: m => shownOr(m.shareWeightPct, pct) },
  { key: "projectedDividendKES", label: "Projected dividend", num: true, html: m => shownOr(m.projectedDividendKES, money) },
  { key: "actions", label: "", sortable: false, html: m => html`<button type="button" class="secondary small" data-edit="${m.id}" title="Edit details" aria-label="Edit ${m._label}">${icon("pen")}</button> <a class="button secondary small" href="#reports/member/${m.id}" title="Passbook statement" aria-label="Passbook of ${m._label}">${icon("book")}</a> ${messageButton(m)}\
${m.leftOn ? "" : html` <button type="button" class="secondary small" data-adjust="${m.id}" title="Correct the opening balances" aria-label="Correct the opening balances of ${m._label}">${icon("scale-balanced")}</button> <button type="button" class="secondary small" data-leave="${m.id}" title="Leaves the group" aria-label="${m._label} leaves the group">${icon("door-open")}</button>`}` },
];

const ADJUSTMENT_COLUMNS = [
  { key: "madeAt", label: "When", html: a => stamp(a.madeAt) },
  { key: "memberName", label: () => word("memberSingular"), html: a => html`<strong>${a.memberName}</strong> <span class="tag">${a.memberNo}</span>` },
  { key: "sharesKES", label: () => word("sharesLabel"), num: true, html: a => signed(a.sharesKES) },
  { key: "welfareKES", label: () => word("welfareLabel"), num: true, html: a => signed(a.welfareKES) },
  { key: "reason", label: "Reason" },
  { key: "madeBy", label: "By" },
];
const signed = v => (v > 0 ? "+" : v < 0 ? "\u2212" : "") + money(Math.abs(v));
// The register shown: everyone, those still in the group, or those who left.
const STANDING = { all: () => true, active: m => !m.leftOn, left: m => Boolean(m.leftOn) };

export default {
  id: "members",
  title: "Members",
  word: "memberPlural",
  icon: "users",
  table: null,
  editing: null,
  changing: null,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-members" tabindex="-1" data-word="memberPlural">Members</h2><p>The register with each <span data-word="memberSingular">member</span>'s funds, loan and projected dividend.</p></div>
      <div class="card" data-needs="canCreate">
        <h3><i class="fa fa-user-plus" aria-hidden="true"></i><span id="member-form-title">Register a new <span data-word="memberSingular">member</span></span></h3>
        <form id="member-form" novalidate>
          <div class="fields">
            <div class="field"><label for="m-no">Member number</label><input id="m-no" name="memberNo" autocomplete="off" placeholder="e.g. CHM001"></div>
            <div class="field"><label for="m-name">Full name</label><input id="m-name" name="fullName" autocomplete="off"></div>
            <div class="field"><label for="m-nid">National ID</label><input id="m-nid" name="nationalId" autocomplete="off"></div>
            <div class="field"><label for="m-phone">Phone number</label><input id="m-phone" name="phoneNo" inputmode="tel" autocomplete="off" placeholder="07XX XXX XXX"></div>
            <div class="field"><label for="m-kin">Next of kin</label><input id="m-kin" name="nextOfKin" autocomplete="off"></div>
            <div class="field opening"><label for="m-sh">Opening <span data-word="sharesLabel">shares</span> (KES)</label><input id="m-sh" name="openingShares" autocomplete="off" inputmode="decimal"></div>
            <div class="field opening"><label for="m-wf">Opening <span data-word="welfareLabel">welfare</span> (KES)</label><input id="m-wf" name="openingWelfare" autocomplete="off" inputmode="decimal"></div>
          </div>
          <p class="hint" id="member-edit-hint" hidden>The member number identifies the record and cannot be changed here; balances change only through receipts and loans.</p>
          ${editBar("member", "Save")}
        </form>
      </div>
      <div class="card">
        <h3><i class="fa fa-users" aria-hidden="true"></i>Register <span class="tag" id="member-count"></span></h3>
        <div class="toolbar">
          ${searchField("member-search", "Search the register", "Name, number, phone or ID")}
          <div class="field"><label for="member-standing">Show in the register</label><select id="member-standing"><option value="all">Everyone</option><option value="active">Still in the group</option><option value="left">Left the group</option></select></div>
        </div>
        <div id="member-table"></div>
      </div>
      <div class="card" id="member-change" hidden>
        <form id="adjust-form" novalidate hidden>
          <fieldset><legend id="adjust-title">Correct the opening balances</legend>
            <p class="hint">The figure typed at registration stays on record; this adjustment is kept beside it with its reason. Type a minus sign for a decrease.</p>
            <div class="fields">
              <div class="field"><label for="adj-sh"><span data-word="sharesLabel">Shares</span> change (KES)</label><input id="adj-sh" name="sharesKES" autocomplete="off" placeholder="e.g. -4500"></div>
              <div class="field"><label for="adj-wf"><span data-word="welfareLabel">Welfare</span> change (KES)</label><input id="adj-wf" name="welfareKES" autocomplete="off" placeholder="e.g. 200"></div>
              <div class="field wide"><label for="adj-reason">Reason</label><input id="adj-reason" name="reason" autocomplete="off" maxlength="200" placeholder="e.g. 5,000 typed for 500 at registration"></div>
            </div>
            <div class="actions"><button type="submit" class="primary">${icon("check")}Record adjustment</button><button type="button" class="secondary" data-change-cancel>Cancel</button></div>
            <div class="form-msg" role="alert"></div>
          </fieldset>
        </form>
        <form id="leave-form" novalidate hidden>
          <fieldset><legend id="leave-title">Leaves the group</legend>
            <p class="hint">The <span data-word="memberSingular">member</span> stays on the register and in every report, marked as left, and can no longer borrow, guarantee, take a merry-go-round turn or pay in. A loan must be repaid first.</p>
            <div class="fields">
              <div class="field"><label for="leave-on">Left on</label><input id="leave-on" name="leftOn" type="date"></div>
              <div class="field wide"><label for="leave-reason">Reason</label><input id="leave-reason" name="reason" autocomplete="off" maxlength="200" placeholder="e.g. moved to Mombasa, savings paid out"></div>
            </div>
            <div class="actions"><button type="submit" class="primary">${icon("door-open")}Record leaving</button><button type="button" class="secondary" data-change-cancel>Cancel</button></div>
            <div class="form-msg" role="alert"></div>
          </fieldset>
        </form>
      </div>
      <div class="card">
        <h3><i class="fa fa-scale-balanced" aria-hidden="true"></i>Opening balance corrections</h3>
        <div id="adjustment-table"></div>
      </div>`;
  },
  init() {
    this.table = new DataTable($("#member-table"), {
      pageSize: 50, sortKey: "memberNo", caption: "Member register", empty: "No members registered yet. Use the form above to add the first one.", columns: COLUMNS,
    });
    $("#member-table").addEventListener("click", e => {
      const b = e.target.closest("[data-edit], [data-adjust], [data-leave]");
      if (!b) return;
      if (b.dataset.edit) this.startEdit(Number(b.dataset.edit));
      else this.startChange(b.dataset.adjust ? "adjust" : "leave", Number(b.dataset.adjust || b.dataset.leave));
    });
    $("#member-standing").addEventListener("change", () => this.render(state));
    this.adjustments = new DataTable($("#adjustment-table"), { pageSize: 10, caption: "Opening balance corrections", empty: "No opening balance has been corrected.",
      columns: ADJUSTMENT_COLUMNS, source: listSource("member-adjustments") });
    for (const b of $$("[data-change-cancel]")) b.addEventListener("click", () => this.stopChange());
    const adjust = $("#adjust-form"), leave = $("#leave-form");
    onSubmit(adjust, () => this.adjust(adjust));
    onSubmit(leave, () => this.leave(leave));
    this.table.bindSearch($("#member-search"));
    wireMessageButtons($("#member-table"), id => membersById.get(id));
    const form = $("#member-form");
    $("#member-cancel").addEventListener("click", () => this.stopEdit());
    onSubmit(form, () => this.save(form));
  },
  async save(form) {
    const f = form.elements;
    const nums = readNumbers(form);
    if (!nums) return;
    // One person is one member: the ledger refuses a national ID another member has.
    const nid = f.nationalId.value.trim().toUpperCase();
    const holder = nid && state.members.find(m => m.nationalId.trim().toUpperCase() === nid && m.id !== this.editing);
    if (holder) { fieldMsg(f.nationalId, `National ID ${holder.nationalId} is already registered to ${holder.fullName} (${holder.memberNo}).`); f.nationalId.focus(); return; }
    fieldMsg(f.nationalId, "");
    const phone = await this.confirmPhone(f.phoneNo);
    if (phone === null) return;
    const body = { memberNo: f.memberNo.value, fullName: f.fullName.value, nationalId: f.nationalId.value, phoneNo: phone, nextOfKin: f.nextOfKin.value };
    if (!this.editing) {
      // The ledger updates a member whose number already exists; a new registration must not overwrite one.
      const no = normalizeMemberNo(f.memberNo.value);
      const taken = no && state.members.find(m => m.memberNo === no);
      if (taken) { formMsg(form, `Member number ${no} already belongs to ${taken.fullName}. Use Edit in the register to change their details.`); return; }
      body.openingShares = nums.openingShares ?? 0; body.openingWelfare = nums.openingWelfare ?? 0;
    }
    const answer = await apiPost("/api/member", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    const saved = (this.editing ? "Saved the details of " : "Registered ") + body.fullName.trim() + ".";
    this.stopEdit();
    form.reset();
    await refresh();
    formMsg(form, saved, "ok");
  },
  // The phone to store, or null when it is refused or the treasurer stops: a number that is not a
  // Kenyan mobile is refused at its field, a foreign one and one another member has are confirmed.
  async confirmPhone(input) {
    const read = checkPhone(input.value);
    fieldMsg(input, read.error || "");
    if (read.error) { input.focus(); return null; }
    if (read.foreign && !await confirmDialog("A number outside Kenya?", `+${read.phone} is not a Kenyan mobile number. M-Pesa statements show Kenyan numbers, so payments from this member may not be matched.`, "Keep this number")) { input.focus(); return null; }
    const other = read.phone && state.members.find(m => m.phoneNo === read.phone && m.id !== this.editing);
    if (other && !await confirmDialog("Phone already in the register", `${other._label} already has ${phoneText(read.phone)}. M-Pesa payments from this phone would be matched to only one of them.`, "Save anyway")) { input.focus(); return null; }
    // A number outside Kenya goes with its + so that the ledger reads it as international.
    return read.foreign ? "+" + read.phone : read.phone;
  },
  startEdit(id) {
    const m = membersById.get(id); if (!m) return;
    const form = $("#member-form"), f = form.elements;
    this.editing = id;
    f.memberNo.value = m.memberNo; f.memberNo.readOnly = true;
    f.fullName.value = m.fullName; f.nationalId.value = m.nationalId; f.phoneNo.value = phoneText(m.phoneNo); f.nextOfKin.value = m.nextOfKin;
    $$(".opening", form).forEach(el => el.hidden = true);
    $("#member-edit-hint").hidden = false; $("#member-cancel").hidden = false;
    $("#member-form-title").textContent = `Edit ${word("memberSingular")} ${m.memberNo}`;
    $("#member-submit span").textContent = "Save changes";
    formMsg(form, "");
    form.scrollIntoView({ block: "start" });
    f.fullName.focus();
  },
  stopEdit() {
    const form = $("#member-form");
    this.editing = null;
    form.reset(); form.elements.memberNo.readOnly = false; clearFieldMsgs(form);
    $$(".opening", form).forEach(el => el.hidden = false);
    $("#member-edit-hint").hidden = true; $("#member-cancel").hidden = true;
    setHtml($("#member-form-title"), html`Register a new <span data-word="memberSingular">${word("memberSingular")}</span>`);
    $("#member-submit span").textContent = "Save";
  },
  // Opens the adjustment or the leaving form for one member.
  startChange(kind, id) {
    const m = membersById.get(id); if (!m) return;
    this.changing = id;
    const form = $(kind === "adjust" ? "#adjust-form" : "#leave-form");
    $("#adjust-form").hidden = kind !== "adjust"; $("#leave-form").hidden = kind !== "leave";
    form.reset(); clearFieldMsgs(form); formMsg(form, "");
    $("#adjust-title").textContent = `Correct the opening balances of ${m._label}`;
    $("#leave-title").textContent = `${m._label} leaves the group`;
    if (kind === "leave") { const on = $("#leave-on"); on.value = on.max = todayText(); }
    $("#member-change").hidden = false;
    form.scrollIntoView({ block: "start" });
    form.querySelector("input").focus({ preventScroll: true });
  },
  stopChange() { $("#member-change").hidden = true; this.changing = null; },
  async adjust(form) {
    const f = form.elements, m = membersById.get(this.changing);
    const read = {};
    for (const input of [f.sharesKES, f.welfareKES]) {
      const r = parseSignedNumber(input.value);
      fieldMsg(input, r.error || "");
      if (r.error) { input.focus(); return; }
      read[input.name] = r.value ?? 0;
    }
    if (!read.sharesKES && !read.welfareKES) { formMsg(form, "Please enter a change to the shares or the welfare balance."); f.sharesKES.focus(); return; }
    if (!f.reason.value.trim()) { fieldMsg(f.reason, "Please enter the reason for this adjustment."); f.reason.focus(); return; }
    fieldMsg(f.reason, "");
    const answer = await apiPost("/api/member-adjust", { memberNo: m.memberNo, ...read, reason: f.reason.value });
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.stopChange();
    await refresh();
    formMsg($("#member-form"), `Recorded the correction of ${m._label}.`, "ok");
  },
  async leave(form) {
    const f = form.elements, m = membersById.get(this.changing);
    if (!f.reason.value.trim()) { fieldMsg(f.reason, "Please enter the reason the member is leaving."); f.reason.focus(); return; }
    fieldMsg(f.reason, "");
    if (m.activeLoanBalKES > 0.009) { formMsg(form, `${m._label} still owes ${money(m.activeLoanBalKES)} on a loan. The loan must be repaid before they leave.`); return; }
    const answer = await apiPost("/api/member-leave", { memberNo: m.memberNo, reason: f.reason.value, leftOn: f.leftOn.value });
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.stopChange();
    await refresh();
    formMsg($("#member-form"), `${m._label} left the group on ${f.leftOn.value}.`, "ok");
  },
  render(state) {
    $("#member-count").textContent = state.members.length.toLocaleString("en-US");
    this.table.filterText = $("#member-search").value;
    this.table.setRows(state.members.filter(STANDING[$("#member-standing").value]));
    // The member being changed may have left or gone meanwhile (another tab).
    const m = membersById.get(this.changing);
    if (this.changing && (!m || m.leftOn)) this.stopChange();
    return this.adjustments.reload();
  },
};
