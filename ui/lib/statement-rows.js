// The rows of a previewed M-Pesa statement: each row's verdict in words, the decision the
// treasurer takes on it (post to a member, park, skip), and the decisions that differ from what
// the ledger would do by itself, as the import takes them.
import { html, icon } from "./html.js";
import { money } from "./money.js";
import { stamp } from "./table.js";
import { phoneText } from "./phone.js";
import { membersById } from "./store.js";

const VERDICTS = {
  matched: ["ok", "Matched"],
  ambiguous: ["warn", "Ambiguous"],
  unmatched: ["warn", "Unmatched: parked"],
  notMemberPayment: ["muted", "Not a member payment"],
  alreadyImported: ["muted", "Already imported"],
  unreadable: ["bad", "Cannot be read"],
};

// Rows the import posts or parks; the others are shown and never stored.
export const isImportable = row => ["matched", "ambiguous", "unmatched"].includes(row.verdict);
// Money that left the account: a charge, a withdrawal, a transfer out.
export const isMoneyOut = row => row.verdict === "notMemberPayment" && row.withdrawnKES > 0 && /^(completed)?$/i.test(row.status);

// What the ledger does with a row unless told otherwise: a matched one is posted to its member,
// the others parked.
const judged = row => row.verdict === "matched" ? "post:" + row.members[0].memberId : "park";

// Gives each row its decision as judged; `decision` is "post:<memberId>", "park" or "skip".
export function startDecisions(rows) {
  rows.forEach((row, i) => { row.index = i; row.decision = isImportable(row) ? judged(row) : ""; row.split = null; });
}

const memberLabel = (id, row) => {
  const m = membersById.get(id) || row.members.find(c => c.memberId === id);
  return m ? m.memberNo + " " + m.fullName : "member " + id;
};

function decisionSelect(row) {
  const ids = row.members.map(m => m.memberId);
  const chosen = row.decision.startsWith("post:") ? Number(row.decision.slice(5)) : 0;
  if (chosen && !ids.includes(chosen)) ids.push(chosen);
  return html`<select data-decide="${row.index}" aria-label="What to do with ${row.receiptNo}">
    ${row.verdict === "ambiguous" ? html`<option value="park" ${row.decision === "park" ? "selected" : ""}>Park: choose later</option>` : ""}
    ${ids.map(id => html`<option value="post:${id}" ${row.decision === "post:" + id ? "selected" : ""}>Post to ${memberLabel(id, row)}${row.split && chosen === id ? " (split)" : ""}</option>`)}
    ${row.verdict !== "ambiguous" ? html`<option value="park" ${row.decision === "park" ? "selected" : ""}>Park for later</option>` : ""}
    <option value="skip" ${row.decision === "skip" ? "selected" : ""}>Skip this row</option>
    <option value="edit">Another member or a split\u2026</option>
  </select>`;
}

function verdictCell(row) {
  const [kind, words] = VERDICTS[row.verdict] || ["muted", row.verdict];
  return html`<span class="tag ${kind}">${words}</span> <span class="why">${row.why}</span>`;
}

// The last column: the decision on a row the import stores; for money out, the one-click
// expense when the caller may record expenses.
function decisionCell(row, canSpend) {
  if (isImportable(row)) return decisionSelect(row);
  if (row.expenseId) return html`<span class="tag ok">${icon("check")}Expense ${row.expenseId}</span>`;
  if (isMoneyOut(row) && canSpend) return html`<button type="button" class="secondary small" data-expense="${row.index}">${icon("file-invoice-dollar")}Record as expense</button>`;
  return html`<span class="hint">Not posted</span>`;
}

// The preview table's columns; canSpend() says whether the expense button is offered.
export function previewColumns(canSpend) {
  return [
    { key: "line", label: "Line", num: true },
    { key: "receiptNo", label: "Receipt", html: r => html`<span class="nobr">${r.receiptNo}</span>${r.details ? html`<br><span class="hint">${r.details}</span>` : ""}` },
    { key: "completionTime", label: "Time", html: r => stamp(r.completionTime) },
    { key: "payerName", label: "Paid by", html: r => html`${r.payerName}${r.payerPhone ? html`<br><span class="nobr hint">${phoneText(r.payerPhone)}</span>` : ""}` },
    { key: "accountRef", label: "Account typed" },
    { key: "paidInKES", label: "Amount", num: true, sort: r => r.paidInKES - r.withdrawnKES,
      html: r => r.withdrawnKES > 0 && !r.paidInKES ? html`<span class="out">\u2212${money(r.withdrawnKES)}</span>` : html`<strong>${money(r.paidInKES)}</strong>` },
    { key: "verdict", label: "Verdict", wrap: true, html: verdictCell },
    { key: "decision", label: "What to do", sortable: false, html: r => decisionCell(r, canSpend()) },
  ];
}

// The decisions that differ from the ledger's own, as the import's `choices`, one per receipt.
export function changedChoices(rows) {
  const byReceipt = new Map();
  for (const row of rows) {
    if (!isImportable(row) || (row.decision === judged(row) && !row.split)) continue;
    const choice = { receiptNo: row.receiptNo };
    if (row.decision.startsWith("post:")) Object.assign(choice, { action: "post", memberId: Number(row.decision.slice(5)) });
    else choice.action = row.decision;
    if (row.split && choice.action === "post") choice.split = row.split;
    byReceipt.set(row.receiptNo, choice);
  }
  return [...byReceipt.values()];
}
