// Dashboard: the group's figures at a glance, its progress milestones and three charts.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { kes, kesShort, pct } from "../lib/money.js";
import { figure, fitFigures } from "../lib/figures.js";
import { donutChart, barChart, CHART_COLORS } from "../lib/charts.js";
import { word } from "../lib/store.js";
import { kitty, kittyText } from "../lib/kitty.js";
import { hasAmounts, isOverdrawn, kindWord, loadAccounts } from "../lib/accounts.js";

// The share chart names this many members; the rest are summed as "N others".
const TOP_MEMBERS = 8;

// A KPI's figure: amounts get a short form for narrow cards.
const amount = n => figure(kes(n), kesShort(n));

// The server leaves the money totals out for a role that may not see them; the counts stay.
const hasTotals = state => state.kpis.totalSharesKES !== undefined;

function countCards(k) {
  return [
    [word("memberPlural"), k.memberCount.toLocaleString("en-US")],
    ["Loans", `${k.activeLoanCount} active`, `${k.clearedLoanCount} cleared`],
    ["Receipts", k.receiptCount.toLocaleString("en-US"), k.unmatchedMpesaCount ? `${k.unmatchedMpesaCount} M-Pesa payments parked` : "no parked M-Pesa payments"],
  ];
}

function kpiCards(state) {
  const k = state.kpis, s = state.settings;
  const cards = hasTotals(state) ? [...moneyCards(k, s, kitty(state)), ...countCards(k)] : countCards(k);
  return html`${cards.map(([label, value, sub, cls]) => html`<div class="kpi ${cls || ""}"><div class="k">${label}</div><div class="v">${value}</div>${sub ? html`<div class="s${typeof sub === "string" ? " words" : ""}">${sub}</div>` : ""}</div>`)}`;
}

function moneyCards(k, s, kit) {
  return [
    [word("sharesLabel"), amount(k.totalSharesKES)],
    [word("welfareLabel"), kit.overdrawn ? figure(kittyText(kit), "\u2212" + kesShort(-kit.balance)) : amount(kit.balance), kit.overdrawn ? "payouts exceed what was paid in" : "", kit.overdrawn ? "bad" : ""],
    [word("fineLabel"), amount(k.totalFinesKES)],
    ["Loan interest earned", amount(k.totalLoanInterestEarnedKES)],
    ["Dividend pool (gross)", amount(k.dividendPoolGrossKES)],
    ["Distributable dividend", amount(k.dividendDistributableKES), `after ${s.reserveRetainPct}% reserve${kit.overdrawn ? " and the welfare overdraft" : ""}`],
    ["Loans out (principal)", amount(k.activeLoanPrincipalOutKES)],
    ["Loan balance due", amount(k.activeLoanBalanceDueKES)],
    ["Money received", amount(k.totalCashAndMpesaInKES), figure(`M-Pesa ${kes(k.mpesaInKES)}`, `M-Pesa ${kesShort(k.mpesaInKES)}`)],
  ];
}

// One card per account: its balance today, its kind and when it last agreed with a statement.
function accountCard(a) {
  const closed = a.status === "ACTIVE" ? "" : ", closed", overdrawn = isOverdrawn(a) ? ", overdrawn" : "";
  return html`<div class="kpi${overdrawn ? " bad" : ""}"><div class="k">${a.name}</div><div class="v">${amount(a.balanceKES)}</div>\
<div class="s words">${kindWord(a.kind)}${closed}${overdrawn} \u00b7 ${a.reconciledOn ? `reconciled ${a.reconciledOn}` : "never reconciled"}</div></div>`;
}

function milestone(m) {
  const lock = m.unlocked ? html`${icon("lock-open")} Unlocked` : html`${icon("lock")} Locked`;
  return html`<li class="${m.unlocked ? "on" : ""}"><i class="fa ${m.icon}" aria-hidden="true"></i><div><b>${m.title}</b><small>${m.desc}</small><small class="state">${lock}</small></div></li>`;
}

function shareChart(state) {
  const k = state.kpis;
  const weight = amount => k.totalSharesKES > 0 ? amount * 100 / k.totalSharesKES : 0;
  const bars = state.members.slice(0, TOP_MEMBERS).filter(m => m.sharesKES > 0)
    .map(m => ({ label: m.fullName, value: m.shareWeightPct, text: pct(m.shareWeightPct) + " · " + kes(m.sharesKES) }));
  const rest = state.members.slice(TOP_MEMBERS).reduce((sum, m) => sum + m.sharesKES, 0);
  if (rest > 0) bars.push({ label: `${state.members.length - TOP_MEMBERS} others`, value: weight(rest), text: pct(weight(rest)) + " · " + kes(rest), color: "#94a3b8" });
  return bars.length ? barChart(bars, { unit: pct }) : html`<p class="empty-note">No ${word("sharesLabel")} recorded yet.</p>`;
}

// An overdrawn kitty is drawn empty, in red, with the shortfall as its figure.
function welfareBar(kit) {
  return kit.overdrawn ? { label: word("welfareLabel"), value: 0, text: kittyText(kit), color: "#b91c1c" }
    : { label: word("welfareLabel"), value: kit.balance, text: kittyText(kit), color: CHART_COLORS[1] };
}

export default {
  id: "dashboard",
  title: "Dashboard",
  icon: "gauge-high",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-dashboard" tabindex="-1">Dashboard</h2><p>The group's position at a glance.</p></div>
      <div class="kpis" id="kpis"></div>
      <div class="card">
        <h3><i class="fa fa-shield-halved" aria-hidden="true"></i>Progress</h3>
        <div class="status-label" id="status-label"></div>
        <div class="progress-bar" role="progressbar" aria-label="Share backing" aria-valuemin="0" aria-valuemax="100" id="backing-bar"><div></div></div>
        <ul class="milestones" id="milestones"></ul>
      </div>
      <div class="grid2">
        <div class="card chart"><h3><i class="fa fa-money-bill-wave" aria-hidden="true"></i>Money in by channel</h3><div id="chart-channels"></div></div>
        <div class="card chart"><h3><i class="fa fa-chart-pie" aria-hidden="true"></i><span>Share of the capital by <span data-word="memberSingular">member</span></span></h3><div id="chart-shares"></div></div>
      </div>
      <div class="card chart"><h3><i class="fa fa-coins" aria-hidden="true"></i>Where the group's money stands</h3><div id="chart-funds"></div></div>
      <div class="card" id="dash-accounts-card" hidden><h3><i class="fa fa-building" aria-hidden="true"></i>Accounts</h3><div class="kpis" id="dash-accounts"></div></div>`;
  },
  // The accounts' balances, read for each showing; a later showing's answer wins.
  async accounts(totals) {
    const card = $("#dash-accounts-card"), asked = this.asked = (this.asked || 0) + 1;
    if (!totals) { card.hidden = true; return; }
    const answer = await loadAccounts();
    if (asked !== this.asked) return;
    card.hidden = !answer.ok || !hasAmounts(answer.data);
    if (card.hidden) return;
    setHtml($("#dash-accounts"), html`${answer.data.accounts.map(accountCard)}`);
    fitFigures($("#dash-accounts"));
  },
  render(state) {
    const k = state.kpis, p = state.progress;
    setHtml($("#kpis"), kpiCards(state));
    fitFigures($("#kpis"));
    // The ledger's label reads "100% Liquid Kitty" whenever no loan is out, an overdrawn
    // welfare kitty included; the page does not call an overdrawn kitty liquid.
    const kit = kitty(state);
    $("#status-label").textContent = kit.overdrawn ? `${word("welfareLabel")}: ${kittyText(kit)}` : p.statusLabel;
    $("#status-label").classList.toggle("bad", kit.overdrawn);
    const bar = $("#backing-bar");
    bar.setAttribute("aria-valuenow", String(p.backingPct));
    bar.firstElementChild.style.width = Math.min(100, Math.max(0, p.backingPct)) + "%";
    setHtml($("#milestones"), html`${p.milestones.map(milestone)}`);
    for (const id of ["#chart-channels", "#chart-shares", "#chart-funds"]) $(id).closest(".card").hidden = !hasTotals(state);
    const accounts = this.accounts(hasTotals(state));
    if (!hasTotals(state)) return accounts;
    setHtml($("#chart-channels"), donutChart([{ label: "M-Pesa", value: k.mpesaInKES }, { label: "Bank & cash", value: k.bankCashInKES }], "Received", kes(k.totalCashAndMpesaInKES), kesShort(k.totalCashAndMpesaInKES)));
    setHtml($("#chart-shares"), shareChart(state));
    setHtml($("#chart-funds"), barChart([
      { label: word("sharesLabel"), value: k.totalSharesKES, color: CHART_COLORS[0] },
      welfareBar(kitty(state)),
      { label: word("fineLabel"), value: k.totalFinesKES, color: CHART_COLORS[2] },
      { label: "Loan balance due", value: k.activeLoanBalanceDueKES, color: CHART_COLORS[4] },
      { label: "Distributable dividend", value: k.dividendDistributableKES, color: CHART_COLORS[3] },
    ]));
    return accounts;
  },
};
