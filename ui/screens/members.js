// Members: register a member with opening balances, edit the details of one, and the
// searchable register with each member's funds, loan and projected dividend.
import { $, $$ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { money, pct } from "../lib/money.js";
import { apiPost } from "../lib/api.js";
import { formMsg, fieldMsg, clearFieldMsgs, onSubmit, editBar } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialog.js";
import { checkPhone, phoneText } from "../lib/phone.js";
import { readNumbers } from "../lib/numbers.js";
import { DataTable, searchField } from "../lib/table.js";
import { state, membersById, word, normalizeMemberNo, refresh } from "../lib/store.js";
import { messageButton, wireMessageButtons } from "../lib/send-message.js";

// A figure the server leaves out for a role that may not see the group's totals shows as a dash.
const shownOr = (value, format) => (value === undefined ? "—" : format(value));

const COLUMNS = [
  { key: "memberNo", label: "No." },
  // A guarantor's cover shows under the name (it wraps there, keeping the register's width):
  // what they have pledged on active loans and what is still free to back another.
  { key: "fullName", label: "Name", html: m => html`<strong>${m.fullName}</strong>${m.pledgedKES > 0.004 ? html`<br><small class="cover">Pledged as guarantor ${money(m.pledgedKES)} · free cover ${money(m.freeCoverKES)}</small>` : ""}` },
  { key: "phoneNo", label: "Phone", nowrap: true, html: m => phoneText(m.phoneNo) },
  { key: "sharesKES", label: () => word("sharesLabel"), num: true, html: m => money(m.sharesKES) },
  { key: "welfareKES", label: () => word("welfareLabel"), num: true, html: m => money(m.welfareKES) },
  { key: "finesPaidKES", label: () => word("fineLabel"), num: true, html: m => money(m.finesPaidKES) },
  { key: "activeLoanBalKES", label: "Loan balance", num: true, html: m => money(m.activeLoanBalKES) },
  { key: "maxLoanEligibleKES", label: "Loan limit", num: true, html: m => money(m.maxLoanEligibleKES) },
  { key: "shareWeightPct", label: "Share weight", num: true, html: m => shownOr(m.shareWeightPct, pct) },
  { key: "projectedDividendKES", label: "Projected dividend", num: true, html: m => shownOr(m.projectedDividendKES, money) },
  { key: "actions", label: "", sortable: false, html: m => html`<button type="button" class="secondary small" data-edit="${m.id}" title="Edit details" aria-label="Edit ${m._label}">${icon("pen")}</button> <a class="button secondary small" href="#reports/member/${m.id}" title="Passbook statement" aria-label="Passbook of ${m._label}">${icon("book")}</a> ${messageButton(m)}` },
];

export default {
  id: "members",
  title: "Members",
  word: "memberPlural",
  icon: "users",
  table: null,
  editing: null,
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
        </div>
        <div id="member-table"></div>
      </div>`;
  },
  init() {
    this.table = new DataTable($("#member-table"), {
      pageSize: 50, sortKey: "memberNo", caption: "Member register", empty: "No members registered yet. Use the form above to add the first one.", columns: COLUMNS,
    });
    $("#member-table").addEventListener("click", e => { const b = e.target.closest("[data-edit]"); if (b) this.startEdit(Number(b.dataset.edit)); });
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
  render(state) {
    $("#member-count").textContent = state.members.length.toLocaleString("en-US");
    this.table.filterText = $("#member-search").value;
    this.table.setRows(state.members);
  },
};
