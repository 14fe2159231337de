// The group's accounts as the page shows them: their kinds in words, the accounts answer read
// once per showing, and the pick lists of accounts the money forms share.
import { html, setHtml } from "./html.js";
import { apiGet } from "./api.js";
import { kes } from "./money.js";

export const ACCOUNT_KINDS = [["cash", "Cash"], ["bank", "Bank"], ["mobile_money", "Mobile money"], ["petty_cash", "Petty cash"], ["other", "Other"]];
const KIND_WORDS = Object.fromEntries(ACCOUNT_KINDS);
export const kindWord = kind => KIND_WORDS[kind] || kind;

// The entry kinds of the register in words.
const ENTRY_WORDS = { EXPENSE: "Expense", INCOME: "Income", TRANSFER: "Transfer" };
export const entryWord = kind => ENTRY_WORDS[kind] || kind;

// The accounts with their balances on a day (today when none is given), the payment-mode map
// and the category lists; amounts only for a caller who may see the group's totals.
export function loadAccounts(asOf = "") {
  return apiGet("/api/accounts" + (asOf ? "?" + new URLSearchParams({ asOf }) : ""));
}

export const isActive = account => account.status === "ACTIVE";
// An account that paid out more than it held: the books or the entries need a look.
export const isOverdrawn = account => account.balanceKES < -0.004;
// The server leaves the amounts out for a caller without the totals right.
export const hasAmounts = answer => answer.totals !== undefined;

// An amount the caller may see, or nothing.
export const amountOf = value => value === undefined ? "" : kes(value);

// <option>s for the accounts; `blank` adds a first option with value "" and that text.
export function accountOptions(accounts, blank = "") {
  return html`${blank ? html`<option value="">${blank}</option>` : ""}${accounts.map(a => html`<option value="${a.id}">${a.name}${isActive(a) ? "" : " (closed)"}</option>`)}`;
}

// Fills a pick list again, keeping the choice made when it is still offered.
export function fillSelect(select, options) {
  const kept = select.value;
  setHtml(select, options);
  if ([...select.options].some(o => o.value === kept)) select.value = kept;
}

// A form that pays money out (a loan, a welfare payout) asks which open account it leaves; left
// at its first choice, the ledger takes the group's cash account.
export const payingAccountField = id => html`<div class="field"><label for="${id}">Paid from account</label><select id="${id}" name="accountId"><option value="">The cash account</option></select></div>`;
export async function fillPayingAccounts(select) {
  const answer = await loadAccounts();
  if (answer.ok) fillSelect(select, accountOptions(answer.data.accounts.filter(isActive), "The cash account"));
}
// The account member of a request body: none when the default was left.
export const payingAccount = select => select.value ? { accountId: Number(select.value) } : {};
