// Money that left the group's M-Pesa account, as a statement shows it (a charge, a withdrawal, a
// payment out), recorded in one click as an expense of that account: dated the statement's day,
// under the charges category for a charge, with the receipt number in its reference.
import { apiPost } from "./api.js";
import { kes } from "./money.js";
import { loadAccounts, isActive } from "./accounts.js";

const PAYBILL_MODE = "M-PESA PAYBILL";

// The account M-Pesa receipts count in: the one the paybill mode is given to, else the group's
// first open mobile money account, else the cash box, where unmapped receipts count.
function mpesaAccount(answer) {
  const open = answer.accounts.filter(isActive);
  const mapped = answer.paymentModes.find(m => m.paymentMode.toUpperCase() === PAYBILL_MODE);
  return open.find(a => mapped && a.id === mapped.accountId) || open.find(a => a.kind === "mobile_money") || open[0];
}

const isCharge = row => /charge/i.test(row.details);

function categoryFor(row, categories) {
  const wanted = isCharge(row) ? /charge/i : /^other$/i;
  return categories.find(c => wanted.test(c)) || categories[0] || "";
}

// The expense's reference: the receipt number, which a charge shares with the payment it was
// taken on, so a charge's reference says so (and still cannot be recorded twice).
const referenceOf = row => isCharge(row) ? row.receiptNo + "-CHARGE" : row.receiptNo;

// Records the row as an expense; answers {ok, id, message} with the ledger's refusal as it is.
export async function recordAsExpense(row) {
  const accounts = await loadAccounts();
  if (!accounts.ok) return { ok: false, message: accounts.error };
  const account = mpesaAccount(accounts.data);
  if (!account) return { ok: false, message: "Open an account on the Money screen first: the expense is paid from it." };
  const saved = await apiPost("/api/expense", {
    date: row.completedOn, accountId: account.id, category: categoryFor(row, accounts.data.expenseCategories),
    amountKES: row.withdrawnKES, party: row.payerName || row.details, refCode: referenceOf(row), notes: row.details,
  });
  if (!saved.ok) return { ok: false, message: `${row.receiptNo}: ${saved.error}` };
  return { ok: true, id: saved.data.id, message: `Recorded expense ${saved.data.id}: ${kes(row.withdrawnKES)} from ${account.name} (${row.receiptNo}).` };
}
