// The form for the group's own money: an expense, other income or a transfer between its
// accounts. Expenses and transfers take money out of an account and need their own right, income
// the right to create records; each user is offered the kinds their rights allow. Categories come from the ledger, and a user who may
// change settings adds the group's own.
import { $, $$ } from "./dom.js";
import { html, icon } from "./html.js";
import { apiPost } from "./api.js";
import { kes } from "./money.js";
import { formMsg, fieldMsg, onSubmit, submitBar, todayText } from "./forms.js";
import { readNumbers } from "./numbers.js";
import { accountOptions, fillSelect, isActive } from "./accounts.js";
import { can } from "/orvane-shell.js";

// Per kind: its route, the right it needs, and the words of its fields.
const KINDS = {
  expense: { path: "/api/expense", needs: "canRecordExpenses", word: "expense", account: "Paid from account", party: "Paid to", categories: "expenseCategories", direction: "expense" },
  income: { path: "/api/income", needs: "canCreate", word: "income", account: "Received into account", party: "Received from", categories: "incomeCategories", direction: "income" },
  transfer: { path: "/api/transfer", needs: "canRecordExpenses", word: "transfer", account: "From account" },
};

export function moneyEntryMarkup() {
  return html`<div class="card" id="money-entry-card">
    <h3>${icon("money-bill-wave")}Record an expense, income or transfer</h3>
    <form id="money-entry-form" novalidate>
      <fieldset class="choice">
        <legend class="sr-only">What is this entry?</legend>
        <label data-needs="canRecordExpenses"><input type="radio" name="entryKind" value="expense" checked><span><b>An expense</b>\
<small>Money the group spends: the venue, bank and M-Pesa charges, stationery. It leaves the account chosen.</small></span></label>
        <label data-needs="canCreate"><input type="radio" name="entryKind" value="income"><span><b>Other income</b>\
<small>Money the group earns besides members' payments: bank interest, investment income.</small></span></label>
        <label data-needs="canRecordExpenses"><input type="radio" name="entryKind" value="transfer"><span><b>A transfer between accounts</b>\
<small>Banking the meeting's cash, drawing petty cash: both balances move; no income or expense.</small></span></label>
      </fieldset>
      <div class="fields">
        <div class="field"><label for="me-date">Date</label><input id="me-date" name="date" type="date"></div>
        <div class="field"><label for="me-account" id="me-account-label">Paid from account</label><select id="me-account" name="accountId"></select></div>
        <div class="field" id="me-to-field" hidden><label for="me-to">To account</label><select id="me-to" name="toAccountId"></select></div>
        <div class="field span2" id="me-category-field"><label for="me-category">Category</label><select id="me-category" name="category"></select>\
<button type="button" class="secondary small" id="me-add-category" data-needs="canManageSettings">${icon("plus")}Add a category</button></div>
        <div class="field" id="me-new-category" hidden><label for="me-category-name">New category</label><input id="me-category-name" autocomplete="off" maxlength="80">\
<span class="inline-row"><button type="button" class="secondary small" id="me-category-save">${icon("check")}Add</button><button type="button" class="secondary small" id="me-category-cancel">Cancel</button></span></div>
        <div class="field"><label for="me-amount">Amount (KES)</label><input id="me-amount" name="amountKES" autocomplete="off" inputmode="decimal"></div>
        <div class="field" id="me-party-field"><label for="me-party" id="me-party-label">Paid to</label><input id="me-party" name="party" autocomplete="off"></div>
        <div class="field"><label for="me-ref">Reference</label><input id="me-ref" name="refCode" autocomplete="off" aria-describedby="me-ref-hint"><small id="me-ref-hint">Cheque number or M-Pesa code, if any.</small></div>
        <div class="field wide"><label for="me-notes">Notes</label><input id="me-notes" name="notes" autocomplete="off"></div>
      </div>
      ${submitBar("check", "Record entry")}
    </form>
  </div>`;
}

// Wires the form; onSaved() runs after each entry the ledger stored or category it added.
export function wireMoneyEntry(onSaved) {
  const form = $("#money-entry-form"), f = form.elements;
  let answer = null;
  const kind = () => KINDS[f.entryKind.value] || KINDS.expense;

  function showKind() {
    const k = kind(), transfer = k === KINDS.transfer;
    $("#me-account-label").textContent = k.account;
    $("#me-to-field").hidden = !transfer;
    $("#me-category-field").hidden = transfer;
    $("#me-party-field").hidden = transfer;
    if (transfer) showNewCategory(false); else $("#me-party-label").textContent = k.party;
    if (answer) fillSelect(f.category, html`${answer[k.categories]?.map(c => html`<option>${c}</option>`)}`);
  }
  function showNewCategory(open) {
    $("#me-new-category").hidden = !open;
    fieldMsg($("#me-category-name"), "");
    if (open) $("#me-category-name").focus();
  }
  async function addCategory() {
    const input = $("#me-category-name"), name = input.value.trim();
    const added = await apiPost("/api/money-category", { direction: kind().direction, name });
    if (!added.ok) { fieldMsg(input, added.error); input.focus(); return; }
    input.value = "";
    showNewCategory(false);
    await onSaved();
    f.category.value = [...f.category.options].find(o => o.value.toLowerCase() === name.toLowerCase())?.value ?? f.category.value;
    formMsg(form, `Added the category \u201c${name}\u201d.`, "ok");
  }

  $$('input[name="entryKind"]', form).forEach(r => r.addEventListener("change", showKind));
  $("#me-add-category").addEventListener("click", () => showNewCategory(true));
  $("#me-category-cancel").addEventListener("click", () => showNewCategory(false));
  $("#me-category-save").addEventListener("click", addCategory);
  // Enter in the new category's name adds the category, not the entry.
  $("#me-category-name").addEventListener("keydown", e => { if (e.key === "Enter") { e.preventDefault(); addCategory(); } });
  f.date.value = f.date.max = todayText();

  onSubmit(form, async () => {
    const nums = readNumbers(form);
    if (!nums) return;
    const k = kind(), transfer = k === KINDS.transfer;
    const body = { date: f.date.value, accountId: Number(f.accountId.value) || 0, amountKES: nums.amountKES ?? 0, refCode: f.refCode.value.trim(), notes: f.notes.value.trim() };
    if (transfer) body.toAccountId = Number(f.toAccountId.value) || 0;
    else Object.assign(body, { category: f.category.value, party: f.party.value.trim() });
    const saved = await apiPost(k.path, body);
    if (!saved.ok) { formMsg(form, saved.error); return; }
    const from = f.accountId.selectedOptions[0]?.text, to = f.toAccountId.selectedOptions[0]?.text;
    for (const name of ["amountKES", "party", "refCode", "notes"]) f[name].value = "";
    await onSaved();
    formMsg(form, transfer ? `Recorded transfer ${saved.data.id}: ${kes(body.amountKES)} from ${from} to ${to}.`
      : `Recorded ${k.word} ${saved.data.id}: ${kes(body.amountKES)} ${k === KINDS.expense ? "from" : "into"} ${from}.`, "ok");
    f.amountKES.focus({ preventScroll: true });
  });

  // Takes a fresh accounts answer: the pick lists follow it, and the kind chosen is one the
  // user may record (the form is hidden from a user who may record none).
  return function fill(accounts) {
    answer = accounts;
    const open = accounts.accounts.filter(isActive);
    fillSelect(f.accountId, accountOptions(open));
    fillSelect(f.toAccountId, accountOptions(open, "Choose the account"));
    const allowed = Object.keys(KINDS).filter(name => can(KINDS[name].needs));
    $("#money-entry-card").hidden = !allowed.length;
    if (allowed.length && !allowed.includes(f.entryKind.value)) f.entryKind.value = allowed[0];
    showKind();
  };
}
