// The restore card of the Backups screen: the backup password used to unlock an archive, the
// archives saved on this computer and in "Your Drive" (download or restore each), and restoring
// a backup file brought from elsewhere.
import { $ } from "./dom.js";
import { html, icon } from "./html.js";
import { apiGet } from "./api.js";
import { formMsg, onSubmit } from "./forms.js";
import { DataTable, stamp } from "./table.js";
import { restoreArchive } from "./backup-restore.js";
import { saveBase64, readBase64, sizeText } from "./save-file.js";

const NETWORK_LOCATION = "Your Drive / Shared Folder";

const COLUMNS = [
  { key: "fileName", label: "Backup file", wrap: true, html: r => html`${r.fileName}${r.matchesApp ? "" : html` <span class="tag muted">Another program's</span>`}` },
  { key: "location", label: "Kept", html: r => r.location === NETWORK_LOCATION ? "Your Drive" : "This computer" },
  { key: "modifiedAt", label: "Saved", html: r => stamp(r.modifiedAt) },
  { key: "sizeBytes", label: "Size", num: true, html: r => sizeText(r.sizeBytes) },
  { key: "actions", label: "", sortable: false, nowrap: true, html: (r) => html`
      <button type="button" class="secondary small" data-download="${r.fileName}" data-source="${r.location}" aria-label="Download ${r.fileName}">${icon("download")}Download</button>
      <button type="button" class="secondary small" data-restore="${r.fullPath}" data-needs="canManageSettings" aria-label="Restore ${r.fileName}">${icon("clock-rotate-left")}Restore</button>` },
];

function factsOf(archive) {
  return `${archive.fileName} · saved ${archive.modifiedAt || "at an unknown time"} · ${sizeText(archive.sizeBytes)}`;
}

export const archivesPanel = {
  rows: [],
  markup() {
    return html`
      <form id="bk-restore-form" class="card" novalidate>
        <h3>${icon("clock-rotate-left")}<span>Saved backups and restore</span></h3>
        <div class="fields">
          <div class="field span2"><label for="bk-restore-pass">Password of the backup to restore</label>
            <input id="bk-restore-pass" type="password" autocomplete="off" aria-describedby="bk-restore-pass-help">
            <small id="bk-restore-pass-help">Leave empty to use the backup password set above. Needed only for a backup made with another password.</small></div>
        </div>
        <div id="bk-list"></div>
        <fieldset class="bk-upload">
          <legend>Restore a backup file from elsewhere</legend>
          <div class="fields">
            <div class="field wide"><label for="bk-file">Backup file (.orvbkp)</label><input id="bk-file" type="file" accept=".orvbkp"></div>
          </div>
          <div class="actions"><button type="submit" class="secondary" data-needs="canManageSettings">${icon("upload")}Restore this file</button></div>
        </fieldset>
        <div class="form-msg" role="alert"></div>
      </form>`;
  },
  init(onRestored) {
    const form = $("#bk-restore-form");
    this.onRestored = onRestored;
    this.table = new DataTable($("#bk-list"), { columns: COLUMNS, caption: "Saved backups", sortKey: null, empty: "No backups saved yet. Make one with “Back up now”." });
    $("#bk-list").addEventListener("click", e => {
      const download = e.target.closest("button[data-download]");
      if (download) this.download(form, download.dataset.download, download.dataset.source);
      const restore = e.target.closest("button[data-restore]");
      if (restore) this.restoreSaved(form, this.rows.find(r => r.fullPath === restore.dataset.restore));
    });
    onSubmit(form, () => this.restoreFile(form));
  },
  show(backups) {
    this.rows = backups;
    this.table.setRows(backups);
  },
  password() { return $("#bk-restore-pass").value; },
  async download(form, fileName, location) {
    const source = location === NETWORK_LOCATION ? "network" : "local";
    const answer = await apiGet("/api/orvane/backup/download?" + new URLSearchParams({ file: fileName, source }));
    if (!answer.ok) { formMsg(form, answer.error); return; }
    saveBase64(answer.data.fileName, answer.data.dataBase64);
  },
  async restoreSaved(form, archive) {
    if (!archive) return;
    const done = await restoreArchive(form, { body: { filePath: archive.fullPath, passphrase: this.password() }, what: "the backup " + archive.fileName, facts: factsOf(archive) });
    if (done) this.onRestored();
  },
  async restoreFile(form) {
    const file = $("#bk-file").files[0];
    if (!file) { formMsg(form, "Choose a backup file (.orvbkp) first."); return; }
    let data;
    try { data = await readBase64(file); } catch { formMsg(form, "Could not read " + file.name + "."); return; }
    const facts = `${file.name} · ${sizeText(file.size)} · file dated ${new Date(file.lastModified).toLocaleString()}`;
    const done = await restoreArchive(form, { body: { dataBase64: data, passphrase: this.password() }, what: "the backup file " + file.name, facts });
    if (done) { $("#bk-file").value = ""; this.onRestored(); }
  },
};
