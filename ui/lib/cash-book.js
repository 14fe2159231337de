// The cash book of one account: what moved in and out of it over a period, a page at a time,
// each movement with the balance after it, below the balance brought forward to the page.
import { $ } from "./dom.js";
import { html, icon } from "./html.js";
import { kes, money } from "./money.js";
import { listSource } from "./api.js";
import { DataTable } from "./table.js";
import { accountOptions, fillSelect } from "./accounts.js";
import { reportButtons, wireReportButtons } from "./money-report.js";

const COLUMNS = [
  { key: "date", label: "Date", nowrap: true },
  { key: "details", label: "Details", wrap: true },
  { key: "moneyInKES", label: "In", num: true, html: r => r.moneyInKES ? money(r.moneyInKES) : "" },
  { key: "moneyOutKES", label: "Out", num: true, html: r => r.moneyOutKES ? money(r.moneyOutKES) : "" },
  { key: "balanceKES", label: "Balance", num: true, html: r => html`<strong>${money(r.balanceKES)}</strong>` },
];

export function cashBookMarkup() {
  return html`<div class="card" id="cash-book-card" data-needs="canViewFinancials">
    <h3>${icon("book-open")}Cash book</h3>
    <div class="toolbar report-bar">
      <div class="field"><label for="cb-account">Account</label><select id="cb-account"></select></div>
      <div class="field"><label for="cb-from">From</label><input id="cb-from" type="date"></div>
      <div class="field"><label for="cb-to">To</label><input id="cb-to" type="date"></div>
      ${reportButtons("cb")}
    </div>
    <div class="form-msg" id="cb-msg" role="alert"></div>
    <p class="hint" id="cb-forward"></p>
    <div id="cash-book-table"></div>
  </div>`;
}

// Wires the card; fill(accounts) takes the accounts answer each time the page shows them.
export function wireCashBook() {
  const account = $("#cb-account"), from = $("#cb-from"), to = $("#cb-to");
  const chosen = () => ({ accountId: account.value, from: from.value, to: to.value });
  const page = listSource("cash-book", chosen);
  const table = new DataTable($("#cash-book-table"), { pageSize: 25, caption: "Cash book", empty: "No money moved in or out of this account in these days.", columns: COLUMNS,
    source: async asked => {
      const answer = await page(asked);
      $("#cb-forward").textContent = answer.ok ? `Balance brought forward: ${kes(answer.data.broughtForwardKES)}` : "";
      return answer;
    } });
  for (const input of [account, from, to]) input.addEventListener("change", () => table.filter(""));
  wireReportButtons("cb", () => ({ report: "cash-book", ...chosen() }), $("#cb-msg"));
  return {
    async fill(accounts) {
      fillSelect(account, accountOptions(accounts.accounts));
      await table.reload();
    },
  };
}
