// A yes/no question in the page's own modal dialog; resolves true when the user confirms.
// detail, when given, is a second line set apart (an amount in words).
import { $ } from "./dom.js";

export function confirmDialog(title, text, okLabel, detail = "") {
  const dialog = $("#confirm-dialog");
  $("#confirm-title").textContent = title;
  $("#confirm-text").textContent = text;
  $("#confirm-ok").textContent = okLabel;
  $("#confirm-detail").textContent = detail;
  $("#confirm-detail").hidden = !detail;
  return new Promise(resolve => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "ok"), { once: true });
    dialog.returnValue = "";
    dialog.showModal();
  });
}
