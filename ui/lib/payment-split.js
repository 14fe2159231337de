// Sharing one M-Pesa payment over the member's accounts (shares, welfare, loan repayment,
// fines): the four amount inputs, the running total against the payment, and reading the parts,
// which must make up the payment to the cent. The ledger checks the same rule again.
import { html } from "./html.js";
import { kes } from "./money.js";
import { readNumbers, numberOf } from "./numbers.js";
import { formMsg } from "./forms.js";

// The parts' input names, as the receipt form names them.
export const SPLIT_INPUTS = ["sharesKES", "welfareKES", "loanRepayKES", "finesKES"];
const cents = v => Math.round(v * 100);

// The inputs in a hidden .fields box with id `boxId`; `prefix` makes the inputs' ids, and the
// total line is `<boxId>-total`.
export function splitFields(boxId, prefix) {
  const input = (suffix, name, label) => html`<div class="field"><label for="${prefix}-${suffix}">${label} (KES)</label><input id="${prefix}-${suffix}" name="${name}" autocomplete="off" inputmode="decimal"></div>`;
  return html`<div class="fields" id="${boxId}" hidden>
    ${input("sh", "sharesKES", html`<span data-word="sharesLabel">Shares</span>`)}
    ${input("wf", "welfareKES", html`<span data-word="welfareLabel">Welfare</span>`)}
    ${input("ln", "loanRepayKES", "Loan repayment")}
    ${input("fn", "finesKES", html`<span data-word="fineLabel">Fines</span>`)}
    <div class="total-line wide" id="${boxId}-total" aria-live="polite"></div>
  </div>`;
}

// "Parts: KES 700.00 of KES 800.00 — KES 100.00 still to place" for the parts typed so far.
export function splitTotalText(form, amount) {
  const parts = SPLIT_INPUTS.reduce((sum, name) => sum + numberOf(form.elements[name]), 0);
  const left = (cents(amount) - cents(parts)) / 100;
  return `Parts: ${kes(parts)} of ${kes(amount)}` + (left ? ` \u2014 ${kes(Math.abs(left))} ${left > 0 ? "still to place" : "too much"}` : "");
}

// The parts as {sharesKES, …}, or null with the form's message shown when an input is not a
// number or the parts do not make up the payment.
export function readSplit(form, amount) {
  const nums = readNumbers(form);
  if (!nums) return null;
  const split = Object.fromEntries(SPLIT_INPUTS.map(name => [name, nums[name] ?? 0]));
  const total = SPLIT_INPUTS.reduce((sum, name) => sum + split[name], 0);
  if (cents(total) !== cents(amount)) { formMsg(form, `The parts add up to ${kes(total)} but the payment is ${kes(amount)}. Split the whole payment.`); return null; }
  return split;
}

export function clearSplit(form) { SPLIT_INPUTS.forEach(name => form.elements[name].value = ""); }
