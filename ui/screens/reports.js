// Reports: preview and print the group's official reports (a member's passbook among them),
// and export the whole set as files. "#reports/member/12" opens the passbook of member 12.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml, trusted } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { formMsg, onSubmit, busyButton } from "../lib/forms.js";
import { makePicker } from "../lib/picker.js";
import { printA4, mountDocument } from "../lib/document.js";

export default {
  id: "reports",
  title: "Reports",
  icon: "file-lines",
  doc: null,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-reports" tabindex="-1">Reports</h2><p>Preview and print the group's official reports, or export the whole set as files.</p></div>
      <div class="card">
        <form id="report-form" novalidate>
          <div class="fields">
            <div class="field"><label for="rep-kind">Report</label>
              <select id="rep-kind" name="kind">
                <option value="summary">Treasurer sign-off</option>
                <option value="dividends">AGM dividend share-out</option>
                <option value="loans">Loan &amp; guarantor schedule</option>
                <option value="member">Passbook statement</option>
              </select></div>
            <div class="field span2" data-picker="report-member" data-word-label="memberSingular" id="report-member-field"></div>
          </div>
          <div class="actions">
            <button type="submit" class="primary"><i class="fa fa-eye" aria-hidden="true"></i>Preview</button>
            <button type="button" class="secondary" id="report-print" disabled><i class="fa fa-print" aria-hidden="true"></i>Print report</button>
            <button type="button" class="secondary" id="report-export" data-needs="canExport"><i class="fa fa-file-export" aria-hidden="true"></i>Export all reports</button>
          </div>
          <div class="form-msg" role="alert"></div>
        </form>
        <div id="export-result" class="export-list" hidden style="margin-top:12px"></div>
      </div>
      <div class="card" id="report-doc-card" hidden><div class="doc-frame" id="report-doc"></div></div>`;
  },
  init() {
    const form = $("#report-form");
    this.member = makePicker("report-member");
    const kind = $("#rep-kind");
    // The member picker matters only for a passbook.
    const toggle = () => { $("#report-member-field").hidden = kind.value !== "member"; };
    kind.addEventListener("change", toggle); toggle();
    onSubmit(form, async () => this.preview());
    $("#report-print").addEventListener("click", () => { if (this.doc) printA4(this.doc); });
    $("#report-export").addEventListener("click", e => busyButton(e.currentTarget, () => this.exportAll(form)));
  },
  async exportAll(form) {
    formMsg(form, "");
    const answer = await apiPost("/api/export-reports", { memberId: this.member.value });
    const box = $("#export-result");
    if (!answer.ok) { formMsg(form, answer.error); box.hidden = true; return; }
    setHtml(box, html`<strong>${icon("circle-check")} Reports exported to ${answer.data.exportDir}</strong><ul>${answer.data.files.map(f => html`<li>${f}</li>`)}</ul>`);
    box.hidden = false;
  },
  async preview() {
    const form = $("#report-form");
    const kind = $("#rep-kind").value;
    const answer = await apiGet(`/api/report-preview?kind=${encodeURIComponent(kind)}&memberId=${this.member.value}`);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.doc = trusted(answer.data.html);
    mountDocument($("#report-doc"), this.doc);
    $("#report-doc-card").hidden = false;
    $("#report-print").disabled = false;
  },
  route(args) {
    if (args[0] === "member" && args[1]) {
      $("#rep-kind").value = "member";
      $("#report-member-field").hidden = false;
      this.member.setValue(Number(args[1]));
      this.preview();
    }
  },
  render() {},
};
