// The Print and Download CSV buttons of the group's money reports. The ledger renders each
// report: printed on A4 like the other reports, or saved as the CSV file the ledger names.
import { $ } from "./dom.js";
import { apiGet } from "./api.js";
import { html, icon, trusted } from "./html.js";
import { busyButton, msgBox } from "./forms.js";
import { printA4 } from "./document.js";
import { saveFile } from "./save-file.js";

const reportPath = (query, format) => "/api/money-report?" + new URLSearchParams({ ...query, format });

// The two buttons, with ids `${prefix}-print` and `${prefix}-csv`.
export function reportButtons(prefix) {
  return html`<button type="button" class="secondary" id="${prefix}-print">${icon("print")}Print</button>\
<button type="button" class="secondary" id="${prefix}-csv">${icon("file-csv")}Download CSV</button>`;
}

// Wires the buttons: query() names the report and its account, days or year as
// /api/money-report reads them; a refusal of the ledger shows in msg.
export function wireReportButtons(prefix, query, msg) {
  const run = async (button, format, use) => busyButton(button, async () => {
    msgBox(msg, "");
    const answer = await apiGet(reportPath(query(), format));
    if (!answer.ok) { msgBox(msg, answer.error); return; }
    use(answer.data);
  });
  $(`#${prefix}-print`).addEventListener("click", e => run(e.currentTarget, "html", data => printA4(trusted(data.html))));
  $(`#${prefix}-csv`).addEventListener("click", e => run(e.currentTarget, "csv",
    data => saveFile(data.fileName, new Blob([data.csv], { type: "text/csv" }))));
}
