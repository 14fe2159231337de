// Printing a receipt's 80 mm text on the receipt printer through the program's spooler, rather
// than through the browser's print dialog: from the receipt shown on the receipts screen, and by
// receipt number on the devices screen.
import { html, icon, setHtml } from "./html.js";
import { apiPost } from "./api.js";
import { busyButton, msgBox } from "./forms.js";

// Sends the receipt's thermal text; printerName "" means the saved receipt printer. Answers as
// apiPost does, with the spooler's message.
export function printReceiptText(receipt, printerName = "") {
  return apiPost("/api/orvane/hardware/print", { printerName, title: "Receipt " + receipt.receiptNo, content: receipt.thermal80mm });
}

// Shows the spooler's answer to a print request in a message box.
export function showPrintAnswer(box, answer) {
  msgBox(box, answer.ok ? answer.data.message : answer.error, answer.ok ? "ok" : "bad");
}

// Adds "Print 80 mm on the receipt printer" to the tools of a receipt showDocument put in host;
// the spooler's answer shows under the tools.
export function addReceiptPrinterButton(host, receipt) {
  const tools = host.querySelector(".doc-tools");
  const button = document.createElement("button");
  button.type = "button";
  button.className = "secondary small";
  button.dataset.needs = "canPrint";
  setHtml(button, html`${icon("print")}Print 80 mm on the receipt printer`);
  const box = document.createElement("div");
  box.className = "form-msg";
  box.setAttribute("role", "status");
  tools.append(button);
  tools.after(box);
  button.addEventListener("click", () => busyButton(button, async () => {
    msgBox(box, "");
    showPrintAnswer(box, await printReceiptText(receipt));
  }));
}
