// The question asked before an unpaid fine is marked paid: how it was paid (and the payment's
// code when it was not cash). Resolves to { paymentMode, refCode }, or null when cancelled.
import { $ } from "./dom.js";
import { kes } from "./money.js";

export function askFinePayment(entry) {
  const dialog = $("#fine-pay-dialog"), mode = $("#fine-pay-mode"), code = $("#fine-pay-code");
  $("#fine-pay-title").textContent = `Mark this fine paid?`;
  $("#fine-pay-text").textContent = `${entry.memberName} pays ${entry.entryKind}, ${kes(entry.amountKES)} (${entry.meetingDate}). ` +
    "A receipt is posted with the amount as its fines part; the fine then shows as paid on it.";
  mode.value = "Cash"; code.value = "";
  const cashOnly = () => { code.disabled = mode.value === "Cash"; if (code.disabled) code.value = ""; };
  mode.onchange = cashOnly; cashOnly();
  return new Promise(resolve => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "ok" ? { paymentMode: mode.value, refCode: code.value.trim() } : null), { once: true });
    dialog.returnValue = "";
    dialog.showModal();
    mode.focus();
  });
}
