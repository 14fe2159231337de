// What a meeting entry is: a fine (or fee) the member pays, or a payout to the member from the
// welfare fund. The ledger tells them apart by the stored kind's text alone: a kind containing
// "Welfare" or "Payout" is money paid out, anything else is a fine. So the page builds the text
// from the treasurer's explicit choice and never lets a fine's name read as a payout.
export const isPayout = kind => /WELFARE|PAYOUT/i.test(kind);

export const OTHER = "other";
export const KINDS = {
  fine: ["Late Arrival Fine", "Absenteeism Fine", "Registration Fee"],
  payout: ["Welfare Payout - Bereavement", "Welfare Payout - Hospital"],
};
// The statuses that make sense for each class; the first is the usual one.
export const STATUSES = { fine: ["Paid", "UNPAID"], payout: ["Disbursed"] };

// cls: "fine" or "payout"; chosen: one of KINDS[cls] or OTHER; named: the treasurer's own name
// for an other kind. Returns { kind } with the text to store, or { error } for the name field.
export function entryKind(cls, chosen, named) {
  if (chosen !== OTHER) return { kind: chosen };
  const name = String(named || "").trim().replace(/\s+/g, " ");
  if (cls === "payout") {
    if (!name) return { error: "Name the payout, for example \u201cBereavement support - father\u201d." };
    return { kind: /PAYOUT/i.test(name) ? name : "Welfare Payout - " + name };
  }
  if (!name) return { error: "Name the fine, for example \u201cPhone ringing in meeting\u201d." };
  if (isPayout(name)) return { error: "A fine's name cannot contain \u201cwelfare\u201d or \u201cpayout\u201d: the ledger would count it as money paid out. Choose \u201cA payout\u201d above if the member receives this money." };
  return { kind: name };
}
