// Shows a document the ledger rendered (receipt, voucher, report) with its print buttons, and
// prints it alone: the print stylesheet hides everything but #print-area, and #page-rule sets
// the paper for this document (A4, or an 80 mm roll as long as the text).
import { $ } from "./dom.js";
import { html, icon, setHtml, trusted } from "./html.js";

// doc is the ledger's HTML, marked trusted(…) by the caller; thermal, when given, is the
// 80 mm text receipt shown beside it.
export function showDocument(host, { title, doc, thermal, printLabel = "Print" }) {
  const paired = thermal !== undefined;
  setHtml(host, html`<div class="doc-tools"><strong>${title}</strong>\
<button type="button" class="secondary small" data-print="a4">${icon("print")}${paired ? "Print official receipt" : printLabel}</button>\
${paired ? html`<button type="button" class="secondary small" data-print="thermal">${icon("print")}Print 80 mm receipt</button>` : ""}\
</div><div class="${paired ? "doc-pair" : ""}"><div class="doc-frame">${doc}</div>\
${paired ? html`<div><div class="hint" style="margin-top:0">80 mm thermal receipt</div><pre class="thermal">${thermal}</pre></div>` : ""}</div>`);
  host.querySelector('[data-print="a4"]').addEventListener("click", () => printA4(doc));
  if (paired) host.querySelector('[data-print="thermal"]').addEventListener("click", () => printThermal(thermal));
  host.closest(".card").hidden = false;
}

// A posted or looked-up receipt: the official A4 receipt and the thermal one.
export function showReceipt(host, data) {
  showDocument(host, { title: `Receipt ${data.receiptNo}`, doc: trusted(data.officialHTML), thermal: data.thermal80mm });
}

export function printA4(doc) {
  $("#page-rule").textContent = "@page { size: A4; margin: 12mm; }";
  setHtml($("#print-area"), doc);
  window.print();
}

// 80 mm roll: 42 columns of 8 pt monospace fit the 74 mm print width; the page is as long as the text.
function printThermal(text) {
  const lines = text.replace(/\s+$/, "").split("\n").length;
  const heightMm = Math.ceil(lines * 3.4 + 10);
  $("#page-rule").textContent = `@page { size: 80mm ${heightMm}mm; margin: 3mm; }`;
  setHtml($("#print-area"), html`<pre class="thermal80">${text}</pre>`);
  window.print();
}
