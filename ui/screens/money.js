// Money: the group's accounts with their balances, recording its expenses, other income and
// transfers, the register of those entries a page at a time with their reversal, an account's
// cash book and the year's income and expenditure statement, reconciling an account with its
// statement, and the accounts as settings.
import { $ } from "../lib/dom.js";
import { html, icon } from "../lib/html.js";
import { money } from "../lib/money.js";
import { apiPost, listSource } from "../lib/api.js";
import { msgBox } from "../lib/forms.js";
import { DataTable } from "../lib/table.js";
import { askCorrection, correctionTag, isCorrected } from "../lib/correction.js";
import { accountOptions, amountOf, entryWord, fillSelect, hasAmounts, isOverdrawn, kindWord, loadAccounts } from "../lib/accounts.js";
import { moneyEntryMarkup, wireMoneyEntry } from "../lib/money-entry.js";
import { reconcileMarkup, wireReconcile } from "../lib/reconcile.js";
import { cashBookMarkup, wireCashBook } from "../lib/cash-book.js";
import { incomeStatementMarkup, wireIncomeStatement } from "../lib/income-statement.js";
import { accountSettingsMarkup, wireAccountSettings } from "../lib/account-settings.js";

const ACCOUNT_COLUMNS = [
  { key: "name", label: "Account", html: a => html`<strong>${a.name}</strong>${a.status === "ACTIVE" ? "" : html` <span class="tag muted">closed</span>`}` },
  { key: "kind", label: "Kind", html: a => kindWord(a.kind) },
  { key: "openingDate", label: "Opened", nowrap: true },
  { key: "balanceKES", label: "Balance", num: true, amount: true, html: a => html`<strong>${money(a.balanceKES)}</strong>${isOverdrawn(a) ? html` <span class="tag bad">overdrawn</span>` : ""}` },
  { key: "reconciledOn", label: "Last reconciled", nowrap: true, html: a => a.reconciledOn || html`<span class="tag warn">never</span>` },
  { key: "actions", label: "", sortable: false, html: a => html`<button type="button" class="secondary small" data-reconcile="${a.id}" data-needs="canViewFinancials" aria-label="Reconcile ${a.name}">${icon("scale-balanced")}Reconcile</button> \
<button type="button" class="secondary small" data-edit-account="${a.id}" data-needs="canManageSettings" aria-label="Edit ${a.name}">${icon("pen")}Edit</button>` },
];

const ENTRY_COLUMNS = [
  { key: "date", label: "Date", nowrap: true },
  { key: "kind", label: "Entry", html: r => html`<span class="nobr">${entryWord(r.kind)} ${r.id}</span>${correctionTag(r)}` },
  { key: "accountName", label: "Account", html: r => r.kind === "TRANSFER" ? html`${r.accountName} \u2192 ${r.toAccountName}` : r.accountName },
  { key: "category", label: "Category", wrap: true },
  { key: "party", label: "Paid to / from", wrap: true },
  { key: "refCode", label: "Reference", nowrap: true },
  { key: "madeBy", label: "Recorded by" },
  { key: "amountKES", label: "Amount", num: true, amount: true, html: r => html`<strong>${money(r.amountKES)}</strong>` },
  { key: "reverse", label: "", sortable: false, html: r => isCorrected(r) ? "" : html`<button type="button" class="secondary small" data-reverse="${r.id}" data-needs="canEdit" aria-label="Reverse ${entryWord(r.kind).toLowerCase()} ${r.id}">${icon("rotate-left")}Reverse</button>` },
];

// The columns a caller sees: amounts only with the right to see the group's totals.
const shown = (columns, amounts) => amounts ? columns : columns.filter(c => !c.amount);

// What reversing an entry puts back, for the question before it is done.
function entryChanges(r) {
  const amount = amountOf(r.amountKES);
  if (!amount) return ["Every balance and total the entry moved goes back"];
  if (r.kind === "TRANSFER") return [`${r.accountName}: +${amount} back`, `${r.toAccountName}: \u2212${amount}`];
  if (r.kind === "EXPENSE") return [`${r.accountName}: +${amount} back`, `Expenses: \u2212${amount}`];
  return [`${r.accountName}: \u2212${amount}`, `Other income: \u2212${amount}`];
}

export default {
  id: "money",
  title: "Money",
  icon: "building",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-money" tabindex="-1">Money</h2><p>Where the group keeps its money, what it spends and earns besides members' payments, and its accounts checked against their statements.</p></div>
      <div class="card"><h3>${icon("coins")}Accounts</h3>
        <div id="account-table"></div>
        <div class="form-msg" id="account-msg" role="alert"></div></div>
      ${moneyEntryMarkup()}
      <div class="card"><h3>${icon("book")}Money register</h3>
        <div class="toolbar">
          <div class="field"><label for="mr-kind">Show</label><select id="mr-kind"><option value="">All entries</option><option value="expense">Expenses</option><option value="income">Income</option><option value="transfer">Transfers</option></select></div>
          <div class="field"><label for="mr-account">Account</label><select id="mr-account"></select></div>
        </div>
        <div id="money-table"></div>
        <div class="form-msg" id="money-msg" role="alert"></div></div>
      ${cashBookMarkup()}
      ${incomeStatementMarkup()}
      ${reconcileMarkup()}
      ${accountSettingsMarkup()}`;
  },
  init() {
    const reload = () => this.render();
    this.fillEntry = wireMoneyEntry(reload);
    this.reconcile = wireReconcile(reload);
    this.settings = wireAccountSettings(reload);
    this.cashBook = wireCashBook();
    this.statement = wireIncomeStatement();
    this.accounts = new DataTable($("#account-table"), { caption: "Accounts", empty: "No accounts yet.", columns: ACCOUNT_COLUMNS,
      rowClass: a => a.status === "ACTIVE" ? "" : "corrected" });
    this.entries = new DataTable($("#money-table"), { pageSize: 25, caption: "Money register", empty: "No expenses, income or transfers recorded yet.", columns: ENTRY_COLUMNS,
      source: listSource("money-entries", () => ({ kind: $("#mr-kind").value, accountId: $("#mr-account").value })),
      rowClass: r => isCorrected(r) ? "corrected" : "" });
    for (const id of ["#mr-kind", "#mr-account"]) $(id).addEventListener("change", () => this.entries.filter(""));
    $("#account-table").addEventListener("click", e => {
      const reconcile = e.target.closest("[data-reconcile]"), edit = e.target.closest("[data-edit-account]");
      if (reconcile) this.reconcile.choose(Number(reconcile.dataset.reconcile));
      if (edit) this.settings.edit(Number(edit.dataset.editAccount));
    });
    $("#money-table").addEventListener("click", e => { const b = e.target.closest("[data-reverse]"); if (b) this.reverse(Number(b.dataset.reverse), b); });
  },
  // Reverses an entry recorded in error once the treasurer confirms it and gives the reason.
  async reverse(id, button) {
    const r = this.entries.view.find(row => row.id === id);
    if (!r) return;
    const what = `${entryWord(r.kind).toLowerCase()} ${id}`;
    const amount = amountOf(r.amountKES);
    const reason = await askCorrection({ title: `Reverse ${what}?`,
      text: `${entryWord(r.kind)} ${id} of ${r.date}${amount ? ` (${amount})` : ""}. A reversing entry takes it back; ${what} stays in the register, marked reversed${r.refCode ? `, and its reference ${r.refCode} can be used again` : ""}.`,
      changes: entryChanges(r), okLabel: "Reverse entry" });
    if (!reason) return;
    const answer = await apiPost("/api/money-reverse", { kind: r.kind, id, reason });
    if (!answer.ok) { msgBox($("#money-msg"), answer.error); return; }
    await this.render();
    msgBox($("#money-msg"), `${entryWord(r.kind)} ${id} reversed by entry ${answer.data.id}.`, "ok");
    button.blur();
  },
  // Reads the accounts again and redraws everything that shows them; the dashboard's figures
  // follow through the ledger's state.
  async render() {
    const answer = await loadAccounts();
    if (!answer.ok) { msgBox($("#account-msg"), answer.error); return; }
    msgBox($("#account-msg"), "");
    const data = answer.data, amounts = hasAmounts(data);
    this.accounts.columns = shown(ACCOUNT_COLUMNS, amounts);
    this.accounts.setRows(data.accounts);
    this.entries.columns = shown(ENTRY_COLUMNS, amounts);
    fillSelect($("#mr-account"), accountOptions(data.accounts, "All accounts"));
    this.fillEntry(data);
    this.reconcile.fill(data);
    this.settings.fill(data);
    await this.entries.reload();
    // The reports are all amounts: read only for a caller who may see them.
    if (amounts) await Promise.all([this.cashBook.fill(data), this.statement.show()]);
  },
};
