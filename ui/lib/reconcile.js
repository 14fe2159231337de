// Reconciling an account: the treasurer types the balance its statement shows on a day; the
// ledger sets it against the books and, when the two agree, marks the account reconciled on
// that day. A difference is shown with the entries since the books last agreed, the ones to
// look through for it.
import { $ } from "./dom.js";
import { html, icon } from "./html.js";
import { apiPost } from "./api.js";
import { kes, money } from "./money.js";
import { formMsg, msgBox, fieldMsg, onSubmit, submitBar, todayText } from "./forms.js";
import { readNumbers } from "./numbers.js";
import { DataTable } from "./table.js";
import { correctionTag } from "./correction.js";
import { accountOptions, entryWord, fillSelect } from "./accounts.js";

// Money in and out of the reconciled account: a transfer counts out of its first account and
// into its second.
const flowOf = (r, id) => r.kind === "INCOME" || (r.kind === "TRANSFER" && r.toAccountId === id) ? "in" : "out";

function columns(accountId) {
  return [
    { key: "date", label: "Date", nowrap: true },
    { key: "kind", label: "Entry", html: r => html`${entryWord(r.kind)} ${r.id}${correctionTag(r)}` },
    { key: "details", label: "Details", wrap: true, html: r => r.kind === "TRANSFER" ? html`${r.accountName} \u2192 ${r.toAccountName}` : html`${r.category}${r.party ? html` \u00b7 ${r.party}` : ""}` },
    { key: "refCode", label: "Reference", nowrap: true },
    { key: "in", label: "In", num: true, html: r => flowOf(r, accountId) === "in" ? money(r.amountKES) : "" },
    { key: "out", label: "Out", num: true, html: r => flowOf(r, accountId) === "out" ? money(r.amountKES) : "" },
  ];
}

export function reconcileMarkup() {
  return html`<div class="card" id="reconcile-card" data-needs="canViewFinancials">
    <h3>${icon("scale-balanced")}Reconcile an account</h3>
    <p class="hint">Type the balance the bank or M-Pesa statement shows at the end of a day. When it agrees with the books, the account is marked reconciled on that day.</p>
    <form id="reconcile-form" novalidate>
      <div class="fields">
        <div class="field"><label for="rc-account">Account</label><select id="rc-account" name="accountId"></select></div>
        <div class="field"><label for="rc-date">Statement date</label><input id="rc-date" name="date" type="date"></div>
        <div class="field"><label for="rc-balance">Statement balance (KES)</label><input id="rc-balance" name="statementKES" autocomplete="off" inputmode="decimal"></div>
      </div>
      ${submitBar("scale-balanced", "Check against the books")}
    </form>
    <div id="reconcile-result" hidden>
      <div class="form-msg" id="reconcile-msg" role="status"></div>
      <p class="hint" id="reconcile-since"></p>
      <div id="reconcile-table"></div>
    </div>
  </div>`;
}

// Wires the form; onReconciled() runs after each answer (the account may now read reconciled).
export function wireReconcile(onReconciled) {
  const form = $("#reconcile-form"), f = form.elements;
  const table = new DataTable($("#reconcile-table"), { caption: "Entries to check", empty: "No expenses, income or transfers in this account since then.", columns: columns(0) });
  f.date.value = f.date.max = todayText();

  function show(r) {
    const name = f.accountId.selectedOptions[0]?.text;
    $("#reconcile-result").hidden = false;
    if (r.reconciled) {
      msgBox($("#reconcile-msg"), `${name} is reconciled on ${r.date}: the statement and the books both show ${kes(r.ledgerKES)}.`, "ok");
    } else {
      const more = r.differenceKES > 0 ? "more" : "less";
      msgBox($("#reconcile-msg"), `Difference ${kes(Math.abs(r.differenceKES))}: the statement shows ${kes(r.statementKES)}, ${more} than the books' ${kes(r.ledgerKES)} on ${r.date}.`, "bad");
    }
    $("#reconcile-since").textContent = `Expenses, income and transfers of ${name} from ${r.since} to ${r.date}; members' payments into the account are in the receipt book.`;
    table.columns = columns(r.accountId);
    table.setRows(r.entries);
  }

  onSubmit(form, async () => {
    const nums = readNumbers(form);
    if (!nums) return;
    if (nums.statementKES === null) { fieldMsg(f.statementKES, "Type the balance the statement shows."); f.statementKES.focus(); return; }
    const answer = await apiPost("/api/reconcile", { accountId: Number(f.accountId.value) || 0, date: f.date.value, statementKES: nums.statementKES });
    if (!answer.ok) { $("#reconcile-result").hidden = true; formMsg(form, answer.error); return; }
    show(answer.data);
    await onReconciled();
  });

  return {
    fill(accounts) { fillSelect(f.accountId, accountOptions(accounts.accounts)); },
    // Opens the form on one account, from its row in the accounts table.
    choose(accountId) {
      f.accountId.value = String(accountId);
      $("#reconcile-result").hidden = true;
      $("#reconcile-card").scrollIntoView({ block: "start" });
      f.statementKES.focus({ preventScroll: true });
    },
  };
}
