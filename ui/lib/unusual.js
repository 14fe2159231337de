// A typo of an absurd amount is caught before it is posted: an amount more than ten times the
// largest the group has handled recently (receipts, loans, meeting entries the page holds), and
// never below a floor, is posted only after the treasurer reads it back in words.
import { confirmDialog } from "./dialog.js";
import { kes } from "./money.js";
import { amountToWords } from "./words.js";
import { state } from "./store.js";
import { isCorrected } from "./correction.js";

const FACTOR = 10;
const FLOOR_KES = 100000;

export function unusualAbove() {
  const s = state || { recentReceipts: [], loans: [], meetingFines: [] };
  // A mistake that was corrected (and its correction) is no measure of what is usual.
  const standing = rows => rows.filter(r => !isCorrected(r) && r.status !== "CANCELLED");
  const amounts = [...standing(s.recentReceipts).map(r => r.totalPaidKES), ...standing(s.loans).map(l => l.principalKES), ...standing(s.meetingFines).map(m => m.amountKES)];
  return Math.max(FLOOR_KES, FACTOR * Math.max(0, ...amounts));
}

// Resolves true when the amount is usual, or when the treasurer confirms it; `what` names it
// ("receipt", "loan", "payout").
export function confirmAmount(amount, what) {
  const limit = unusualAbove();
  if (!(amount > limit)) return Promise.resolve(true);
  return confirmDialog(`Post a ${what} of ${kes(amount)}?`,
    `This is far above the group's usual amounts (more than ${kes(limit)}). Check the figure before it is posted:`,
    `Yes, post ${kes(amount)}`, amountToWords(amount));
}
