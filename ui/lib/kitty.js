// The welfare kitty: what members paid into welfare, less the payouts from it. The ledger's
// total stops at zero, which would hide a shortfall, so below zero the page works the balance
// out itself from the members' welfare and the payouts among the meeting entries it holds. The
// state carries only the latest meeting entries; when the list is full, older payouts may make
// the shortfall larger, and the text says so.
import { isPayout } from "./meeting-kinds.js";
import { kes } from "./money.js";

// How many meeting entries the state document holds at most.
const MEETING_ROWS = 100;

// { balance, overdrawn, atLeast } — atLeast: the shortfall is a lower bound; unsure: the
// balance shows zero but older payouts not held here may have overdrawn it.
export function kitty(state) {
  const floored = state.kpis.totalWelfareKES;
  if (floored > 0.005) return { balance: floored, overdrawn: false };
  const complete = state.meetingFines.length < MEETING_ROWS;
  const paidIn = state.members.reduce((s, m) => s + m.welfareKES, 0);
  const paidOut = state.meetingFines.reduce((s, e) => s + (isPayout(e.entryKind) ? e.amountKES : 0), 0);
  const net = Math.round((paidIn - paidOut) * 100) / 100;
  if (net < 0) return { balance: net, overdrawn: true, atLeast: !complete };
  return { balance: 0, overdrawn: false, unsure: !complete };
}

export function kittyText(k) {
  if (k.overdrawn) return `Overdrawn by ${k.atLeast ? "at least " : ""}${kes(-k.balance)}`;
  return kes(k.balance) + (k.unsure ? " or overdrawn" : "");
}
