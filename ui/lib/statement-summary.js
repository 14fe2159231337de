// What an import of a statement did, shown when it ends and again from the list of past
// imports: rows read, posted with the amount, parked, skipped by kind, and the printable import
// report the ledger keeps with the statement's name and dates.
import { html, icon, setHtml, trusted } from "./html.js";
import { kes } from "./money.js";
import { apiGet } from "./api.js";
import { msgBox } from "./forms.js";
import { showDocument } from "./document.js";
import { DataTable, stamp } from "./table.js";

// Figure tiles: [label, figure, line under it (optional)].
export function figureTiles(list) {
  return html`${list.map(([k, v, sub]) => html`<div class="kpi"><div class="k">${k}</div><div class="v">${v}</div>${sub ? html`<div class="s">${sub}</div>` : ""}</div>`)}`;
}

function tiles(s) {
  const skipped = s.skipped;
  return [["Rows read", s.rowsRead], ["Posted", s.posted, kes(s.postedKES)], ["Parked", s.parked, kes(s.parkedKES)],
    ["Skipped by you", skipped.byChoice], ["Not member payments", skipped.notMemberPayment],
    ["Already imported", skipped.alreadyImported], ["Cannot be read", skipped.unreadable]];
}

// Shows the import's summary in `host` with its "Print import report" button.
export function showImportSummary(host, fileName, data) {
  const s = data.summary;
  setHtml(host, html`<h3>${icon("circle-check")}<span>Imported ${fileName}</span></h3>
    <div class="stats">${figureTiles(tiles(s))}</div>
    <div class="actions"><button type="button" class="secondary" data-report="${s.importId}">${icon("print")}Import report</button></div>
    <div class="form-msg" role="alert"></div>
    <div class="statement-report" hidden><div></div></div>`);
  host.closest(".card").hidden = false;
}

// Opens the printable report of import `id` inside `host` (a .statement-report box in a card).
export async function openImportReport(box, msg, id) {
  const answer = await apiGet("/api/statement-import-report?" + new URLSearchParams({ id }));
  if (!answer.ok) { msgBox(msg, answer.error); return; }
  msgBox(msg, "");
  box.hidden = false;
  showDocument(box.firstElementChild, { title: `Import report ${answer.data.importId}: ${answer.data.fileName}`, doc: trusted(answer.data.html), printLabel: "Print import report" });
}

const PAST_COLUMNS = [
  { key: "importedAt", label: "Imported", html: r => stamp(r.importedAt) },
  { key: "fileName", label: "Statement", wrap: true },
  { key: "periodFrom", label: "Period", html: r => r.periodFrom === r.periodTo ? stamp(r.periodFrom) : html`${stamp(r.periodFrom)} to ${stamp(r.periodTo)}` },
  { key: "importedBy", label: "By" },
  { key: "rowsRead", label: "Rows", num: true },
  { key: "postedKES", label: "Posted", num: true, html: r => html`${r.posted} <span class="hint">(${kes(r.postedKES)})</span>` },
  { key: "parked", label: "Parked", num: true },
  { key: "report", label: "", sortable: false, html: r => html`<button type="button" class="secondary small" data-report="${r.importId}" aria-label="Report of import ${r.importId}">${icon("file-lines")}Report</button>` },
];

// The imports the ledger keeps, newest first, each with its report.
export class PastImports {
  constructor(host) {
    this.table = new DataTable(host, { pageSize: 10, caption: "Statement imports", empty: "No statement has been imported yet.", columns: PAST_COLUMNS });
  }
  async reload() {
    const answer = await apiGet("/api/statement-imports");
    if (answer.ok) this.table.setRows(answer.data.imports);
  }
}
