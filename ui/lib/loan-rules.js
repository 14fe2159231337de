// The ledger's lending rules, worked out in the browser so the treasurer sees the outcome
// before issuing: the loan limit, the cover by own shares and guarantors, and flat interest.
// The ledger checks again when the loan is issued; this only advises.
import { html, icon } from "./html.js";
import { kes } from "./money.js";

// Amounts within a cent of each other count as equal.
const SLACK = 0.01;

// borrower, g1, g2: members (g1 and g2 may be undefined); principal, rate (% a month), months;
// settings: the group's settings; sharesWord: the group's name for shares.
// Returns a <ul class="guidance"> whose lines are ok, bad (the ledger will refuse) or info.
export function loanGuidance({ borrower: b, g1, g2, principal: P, rate, months, settings: s, sharesWord }) {
  const S = b.sharesKES, M = s.maxLoanMultiplier, limit = S * M;
  const g1s = g1 ? g1.sharesKES : 0, g2s = g2 && g1 ? g2.sharesKES : 0;
  const backing = S + g1s + g2s;
  const interest = months * (rate / 100 * P);
  const lines = [];
  const line = (kind, label, amount) => lines.push(html`<li class="${kind}">${icon(kind === "ok" ? "circle-check" : kind === "bad" ? "circle-exclamation" : "coins")}<span class="lbl">${label}</span><span class="amt">${amount}</span></li>`);
  if (b.activeLoanBalKES > SLACK) line("bad", `${b.fullName} still owes an active loan; it must be cleared first`, kes(b.activeLoanBalKES));
  line(P > limit + SLACK ? "bad" : "ok", `Loan limit: ${sharesWord} ${kes(S)} × ${M}${P > limit + SLACK ? "; the principal is above it" : ""}`, kes(limit));
  const own = Math.min(P, S);
  line(P > S + SLACK ? "info" : "ok", P > S + SLACK ? `Own-share cover (${P > 0 ? (own / P * 100).toFixed(0) : 0}% of the principal); a guarantor must cover the rest` : "Own-share cover: the borrower's shares cover the whole principal", kes(own));
  if (P > S + SLACK && !g1) line("bad", "A first guarantor is required", kes(P - S));
  line(P > backing + SLACK ? "bad" : "ok", `Combined backing (borrower${g1 ? " + " + g1.fullName : ""}${g2 && g1 ? " + " + g2.fullName : ""})${P > backing + SLACK ? "; less than the principal" : ""}`, kes(backing));
  if (g2 && !g1) line("info", "The second guarantor counts only with a first guarantor", "");
  // A guarantor's shares back only what they have not pledged on other active loans.
  if (P > S + SLACK && g1) {
    const gs = [g1, g2].filter(Boolean), free = gs.reduce((t, g) => t + g.freeCoverKES, 0), need = P - S;
    for (const g of gs) line("info", `${g.fullName}: free cover (${kes(g.pledgedKES)} of ${kes(g.sharesKES)} pledged on other loans)`, kes(g.freeCoverKES));
    line(need > free + SLACK ? "bad" : "ok", `Guarantors' free cover${need > free + SLACK ? "; less than the " + kes(need) + " to guarantee" : " takes the " + kes(need) + " to guarantee"}`, kes(free));
  }
  line("info", `Flat interest: ${months} month${months === 1 ? "" : "s"} × ${rate}% of the principal`, kes(interest));
  line("info", "Total repayable", kes(P + interest));
  line("info", "About per month", kes((P + interest) / months));
  return html`<ul class="guidance">${lines}</ul>`;
}
