// The welfare kitty: what members paid into welfare, less the payouts from it. The ledger keeps
// the kitty as it stands, below zero when payouts have exceeded it, so a shortfall is never
// hidden behind a zero.
import { kes } from "./money.js";

// { balance, overdrawn }
export function kitty(state) {
  const balance = state.kpis.welfareBalanceKES;
  return { balance, overdrawn: balance < -0.004 };
}

export function kittyText(k) {
  return k.overdrawn ? `Overdrawn by ${kes(-k.balance)}` : kes(k.balance);
}
