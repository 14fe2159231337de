// Printers & devices: the printers and GSM modems attached to this computer (found by a scan),
// the receipt printer and modem port the program uses, a test page, a receipt's 80 mm text
// printed by its number, and the cash drawer wired to the receipt printer.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { formMsg, msgBox, onSubmit, busyButton, submitBar } from "../lib/forms.js";
import { DataTable } from "../lib/table.js";
import { printReceiptText, showPrintAnswer } from "../lib/receipt-printer.js";

const PRINTER_COLUMNS = [
  { key: "name", label: "Printer", html: p => html`<strong>${p.name}</strong>${p.isDefault ? html` <span class="tag brand">System default</span>` : ""}` },
  { key: "port", label: "Connection", wrap: true },
  { key: "status", label: "Status", html: p => html`<span class="tag ${p.status === "Ready" ? "ok" : "warn"}">${p.status}</span>` },
];
const MODEM_COLUMNS = [
  { key: "model", label: "Modem", wrap: true },
  { key: "port", label: "Port", nowrap: true },
  { key: "imei", label: "IMEI", nowrap: true },
  { key: "status", label: "Status" },
];

// Options for a choice among what the scan found, keeping the saved value even when the
// device is not attached right now.
function options(select, first, values, saved) {
  const all = [...new Set([...values, saved].filter(Boolean))];
  setHtml(select, html`<option value="">${first}</option>${all.map(v => html`<option value="${v}">${v}</option>`)}`);
  select.value = saved;
}

export default {
  id: "devices",
  title: "Printers & devices",
  icon: "print",
  group: "office",
  suiteTab: "hardware",
  // The last scan and the saved choices.
  hardware: { printers: [], modems: [] },
  saved: { defaultPrinter: "", modemPort: "" },
  // Counts loads and scans, so an answer overtaken by a later one is dropped.
  asked: 0,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-devices" tabindex="-1">Printers &amp; devices</h2><p>The receipt printer, the cash drawer and the GSM modem that sends SMS from this computer.</p></div>
      <div class="card">
        <h3>${icon("magnifying-glass")}Attached printers and modems</h3>
        <div class="devices-scan-line">
          <button type="button" class="primary" id="devices-scan">${icon("arrows-rotate")}Scan for printers and modems</button>
          <span id="devices-scan-status" role="status"></span>
        </div>
        <h4>Printers</h4>
        <div id="devices-printers"></div>
        <h4>GSM modems</h4>
        <div id="devices-modems"></div>
      </div>
      <form class="card" id="devices-choices" novalidate>
        <h3>${icon("gear")}Printer and modem used</h3>
        <div class="fields">
          <div class="field span2"><label for="devices-printer">Receipt printer</label><select id="devices-printer" name="defaultPrinter"></select><small>Receipts, test pages and the cash drawer go here.</small></div>
          <div class="field span2"><label for="devices-modem">GSM modem port</label><select id="devices-modem" name="modemPort"></select><small>Used when SMS are sent through the modem.</small></div>
        </div>
        <div data-needs="canManageSettings">${submitBar("check", "Save choices")}</div>
      </form>
      <div class="card" data-needs="canPrint">
        <h3>${icon("print")}Print and cash drawer</h3>
        <p class="hint">Uses the receipt printer chosen above, saved or not, so a printer can be tried before it is saved.</p>
        <div class="devices-buttons">
          <button type="button" class="secondary" id="devices-test">${icon("print")}Print a test page</button>
          <button type="button" class="secondary" id="devices-drawer">${icon("cash-register")}Open the cash drawer</button>
        </div>
        <div class="form-msg" role="alert" id="devices-msg"></div>
        <h4>A receipt on the receipt printer</h4>
        <form id="devices-receipt" novalidate>
          <div class="fields">
            <div class="field span2"><label for="devices-receipt-no">Receipt number</label><input id="devices-receipt-no" name="no" autocomplete="off" placeholder="CHM-2026-0001"></div>
          </div>
          ${submitBar("print", "Print 80 mm receipt")}
        </form>
      </div>`;
  },
  init() {
    this.printers = new DataTable($("#devices-printers"), { columns: PRINTER_COLUMNS, caption: "Printers", empty: "No printers found yet. Scan to look for them." });
    this.modems = new DataTable($("#devices-modems"), { columns: MODEM_COLUMNS, caption: "GSM modems", empty: "No modems found yet." });
    $("#devices-scan").addEventListener("click", e => busyButton(e.currentTarget, () => this.scan()));
    onSubmit($("#devices-choices"), () => this.saveChoices($("#devices-choices")));
    $("#devices-test").addEventListener("click", e => busyButton(e.currentTarget, () => this.print("/api/orvane/hardware/print")));
    $("#devices-drawer").addEventListener("click", e => busyButton(e.currentTarget, () => this.print("/api/orvane/hardware/cash-drawer")));
    onSubmit($("#devices-receipt"), () => this.printReceipt($("#devices-receipt")));
  },
  // Shows the last scan and the saved choices without scanning again.
  async route() {
    const asked = ++this.asked;
    const answer = await apiGet("/api/orvane/info");
    if (asked !== this.asked) return;
    if (!answer.ok) { msgBox($("#devices-scan-status"), answer.error); return; }
    const { integrations: i, hardware } = answer.data;
    this.saved = { defaultPrinter: i.defaultPrinter, modemPort: i.modemPort };
    this.show(hardware);
  },
  async scan() {
    const status = $("#devices-scan-status");
    setHtml(status, html`<i class="fa fa-circle-notch spin" aria-hidden="true"></i> Looking for printers and modems\u2026 this can take a few seconds.`);
    const asked = ++this.asked;
    const answer = await apiPost("/api/orvane/hardware/scan", {});
    if (asked !== this.asked) return;
    if (!answer.ok) { msgBox(status, answer.error); return; }
    this.show(answer.data);
  },
  show(hardware) {
    this.hardware = hardware;
    this.printers.setRows(hardware.printers);
    this.modems.setRows(hardware.modems);
    options($("#devices-printer"), "The computer's default printer", hardware.printers.map(p => p.name), this.saved.defaultPrinter);
    options($("#devices-modem"), "No modem", hardware.modems.map(m => m.port), this.saved.modemPort);
    const status = $("#devices-scan-status");
    msgBox(status, "");
    status.className = "";
    status.textContent = hardware.scannedAt
      ? `Scanned ${hardware.scannedAt}: ${hardware.printers.length} printer(s), ${hardware.modems.length} modem(s).`
      : "Not scanned since the program started.";
  },
  // The modem's model and IMEI are kept with its port, for the messages screen to show.
  async saveChoices(form) {
    const port = form.elements.modemPort.value;
    const modem = this.hardware.modems.find(m => m.port === port);
    const body = { defaultPrinter: form.elements.defaultPrinter.value, modemPort: port };
    if (modem) Object.assign(body, { modemModel: modem.model, modemImei: modem.imei });
    const answer = await apiPost("/api/orvane/integrations", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.saved = { defaultPrinter: body.defaultPrinter, modemPort: port };
    formMsg(form, "Saved: " + (body.defaultPrinter || "the computer's default printer") + (port ? ", modem on " + port : ", no modem") + ".", "ok");
  },
  // Prints on the printer chosen in the form; the spooler's answer shows under the buttons.
  async print(path) {
    const box = $("#devices-msg");
    msgBox(box, "");
    showPrintAnswer(box, await apiPost(path, { printerName: $("#devices-printer").value }));
  },
  async printReceipt(form) {
    const no = form.elements.no.value.trim();
    const receipt = await apiGet("/api/receipt-view?no=" + encodeURIComponent(no));
    if (!receipt.ok) { formMsg(form, receipt.error); return; }
    showPrintAnswer(form.querySelector(".form-msg"), await printReceiptText(receipt.data, $("#devices-printer").value));
  },
  render() {},
};
