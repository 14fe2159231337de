// The year's income and expenditure statement: the categories of other income and of expenses
// as rows, the months and the year as columns, each side's totals and the surplus or deficit.
import { $ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { apiGet } from "./api.js";
import { money } from "./money.js";
import { msgBox } from "./forms.js";
import { reportButtons, wireReportButtons } from "./money-report.js";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export function incomeStatementMarkup() {
  return html`<div class="card" id="income-statement-card" data-needs="canViewFinancials">
    <h3>${icon("chart-column")}Income and expenditure</h3>
    <div class="toolbar report-bar">
      <div class="field"><label for="ie-year">Year</label><input id="ie-year" type="number" min="1000" max="9999" step="1" inputmode="numeric"></div>
      ${reportButtons("ie")}
    </div>
    <div class="form-msg" id="ie-msg" role="alert"></div>
    <div class="table-wrap" role="region" tabindex="0" aria-label="Income and expenditure"><table class="data statement" id="ie-table"></table></div>
  </div>`;
}

// A month with nothing in it stays blank (and out of the row's card on a phone).
const row = (r, cls = "") => html`<tr class="${cls}"><th scope="row">${r.category}</th>\
${r.monthsKES.map((v, i) => html`<td class="num${v ? "" : " blank"}" data-label="${MONTHS[i]}">${v ? money(v) : ""}</td>`)}\
<td class="num" data-label="Year"><strong>${money(r.totalKES)}</strong></td></tr>`;
const band = text => html`<tr class="band"><th scope="rowgroup" colspan="14">${text}</th></tr>`;

// Income less expenditure, month by month and for the year.
function surplus(s) {
  return { category: "Surplus / (deficit)", monthsKES: s.incomeTotal.monthsKES.map((v, i) => v - s.expenseTotal.monthsKES[i]), totalKES: s.incomeTotal.totalKES - s.expenseTotal.totalKES };
}

function statementRows(s) {
  return html`<thead><tr><th scope="col">${s.year}</th>${MONTHS.map(m => html`<th scope="col" class="num">${m}</th>`)}<th scope="col" class="num">Year</th></tr></thead>
<tbody>${band("Income")}${s.income.map(r => row(r))}${row(s.incomeTotal, "total")}\
${band("Expenditure")}${s.expenses.map(r => row(r))}${row(s.expenseTotal, "total")}${row(surplus(s), "total")}</tbody>`;
}

// Wires the card; show() reads the chosen year's statement again.
export function wireIncomeStatement() {
  const year = $("#ie-year");
  year.value = String(new Date().getFullYear());
  async function show() {
    const answer = await apiGet("/api/income-expenditure?" + new URLSearchParams({ year: year.value }));
    msgBox($("#ie-msg"), answer.ok ? "" : answer.error);
    setHtml($("#ie-table"), answer.ok ? statementRows(answer.data) : html``);
  }
  year.addEventListener("change", show);
  wireReportButtons("ie", () => ({ report: "income-expenditure", year: year.value }), $("#ie-msg"));
  return { show };
}
