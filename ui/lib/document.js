// Shows a document the ledger rendered (receipt, voucher, report) with its print buttons, and
// prints it alone: the print stylesheet hides everything but #print-area, and #page-rule sets
// the paper for this document (A4 with its page numbers, or an 80 mm roll as long as the text).
// The browser's own print (Ctrl+P) of a screen that shows a document prints that document the
// same way; a screen without one prints its list, without the page's frame.
import { $ } from "./dom.js";
import { html, icon, setHtml, trusted } from "./html.js";

// doc is the ledger's HTML, marked trusted(…) by the caller; thermal, when given, is the
// 80 mm text receipt shown beside it.
export function showDocument(host, { title, doc, thermal, printLabel = "Print" }) {
  const paired = thermal !== undefined;
  setHtml(host, html`<div class="doc-tools"><strong>${title}</strong>\
<button type="button" class="secondary small" data-print="a4">${icon("print")}${paired ? "Print official receipt" : printLabel}</button>\
${paired ? html`<button type="button" class="secondary small" data-print="thermal">${icon("print")}Print 80 mm receipt</button>` : ""}\
</div><div class="${paired ? "doc-pair" : ""}"><div class="doc-frame"></div>\
${paired ? html`<div><div class="hint" style="margin-top:0">80 mm thermal receipt</div><pre class="thermal">${thermal}</pre></div>` : ""}</div>`);
  mountDocument(host.querySelector(".doc-frame"), doc);
  host.querySelector('[data-print="a4"]').addEventListener("click", () => printA4(doc));
  if (paired) host.querySelector('[data-print="thermal"]').addEventListener("click", () => printThermal(thermal));
  host.closest(".card").hidden = false;
}

// Each document the ledger built lives in its own shadow root, so its ids (the crest's gradient)
// and styles touch neither the page nor any other document open at the same time.
// On a screen narrower than the document, it is scaled down to the width there is.
const DOC_STYLE = html`<style>:host { display: block; } .jr-paper { min-width: 620px; }</style>`;
const fitted = new WeakSet();
// The document each frame shows, for the browser's own print of its screen.
const shown = new WeakMap();
export function mountDocument(host, doc) {
  shown.set(host, doc);
  const root = host.shadowRoot || host.attachShadow({ mode: "open" });
  setHtml(root, html`${DOC_STYLE}<div class="fit">${doc}</div>`);
  fitToHost(host);
  if (!fitted.has(host)) { fitted.add(host); new ResizeObserver(() => fitToHost(host)).observe(host); }
}

function fitToHost(host) {
  const fit = host.shadowRoot.querySelector(".fit");
  const style = getComputedStyle(host);
  const room = host.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  if (!fit || room <= 0) return;
  fit.style.zoom = "";
  const width = fit.scrollWidth;
  if (width > room + 1) fit.style.zoom = String(Math.floor(room / width * 1000) / 1000);
}

// A posted or looked-up receipt: the official A4 receipt and the thermal one.
export function showReceipt(host, data) {
  showDocument(host, { title: `Receipt ${data.receiptNo}`, doc: trusted(data.officialHTML), thermal: data.thermal80mm });
}

// Width of the printable part of A4 with 12 mm margins (186 mm), in CSS pixels.
const A4_PRINT_PX = 186 / 25.4 * 96;

export function printA4(doc) {
  prepareA4(doc);
  printOnly();
}

// A4 with room at the foot for the page number the stylesheet prints there.
const A4_RULE = "@page { size: A4; margin: 12mm 12mm 16mm; }";

function prepareA4(doc) {
  $("#page-rule").textContent = A4_RULE;
  const area = $("#print-area");
  setHtml(area, doc);
  fitToPaper(area, A4_PRINT_PX);
  document.body.classList.add("printing-doc");
}

// The document the open screen shows (the first on the screen, as the treasurer reads it), or null.
function screenDocument() {
  const screen = document.querySelector("#main > section.screen:not([hidden])");
  if (!screen) return null;
  for (const frame of screen.querySelectorAll(".doc-frame")) {
    if (shown.has(frame) && frame.offsetParent !== null) return shown.get(frame);
  }
  return null;
}

// Ctrl+P: a screen showing a document prints it as its print button does. printOnly() has set
// the class already when a button started the print.
window.addEventListener("beforeprint", () => {
  if (document.body.classList.contains("printing-doc")) return;
  const doc = screenDocument();
  if (!doc) { $("#page-rule").textContent = A4_RULE; return; }
  prepareA4(doc);
  window.addEventListener("afterprint", () => document.body.classList.remove("printing-doc"), { once: true });
});

// A document wider than the paper (vouchers and reports are laid out 860–940 px wide, with
// tables wider still) is scaled down to fit instead of being cut at the right edge.
function fitToPaper(area, paperPx) {
  area.style.zoom = "";
  area.classList.add("measuring");
  const width = area.scrollWidth;
  area.classList.remove("measuring");
  // A little to spare: text measures slightly differently once scaled.
  if (width > paperPx) area.style.zoom = String(Math.floor(paperPx / width * 970) / 1000);
}

// Prints #print-area alone; once the print dialog closes, the browser's own print (Ctrl+P)
// prints the screen that is open again, never this document.
function printOnly() {
  document.body.classList.add("printing-doc");
  window.addEventListener("afterprint", () => document.body.classList.remove("printing-doc"), { once: true });
  window.print();
}

// 80 mm roll: 42 columns of 8 pt monospace fit the 74 mm print width; the page is as long as the text.
function printThermal(text) {
  const lines = text.replace(/\s+$/, "").split("\n").length;
  const heightMm = Math.ceil(lines * 3.4 + 10);
  // One roll, one length: no page numbers.
  $("#page-rule").textContent = `@page { size: 80mm ${heightMm}mm; margin: 3mm; @bottom-right { content: none; } }`;
  const area = $("#print-area");
  area.style.zoom = "";
  setHtml(area, html`<pre class="thermal80">${text}</pre>`);
  printOnly();
}
