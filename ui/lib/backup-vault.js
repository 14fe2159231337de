// The Remote Cloud part of the Backups screen: the copies kept in the maker's vault for the
// backup e-mail (or this computer), each to restore or delete. The vault's list is the service's
// own answer, so rows are read leniently: an id, and whatever name, date, device and size it gives.
import { $ } from "./dom.js";
import { html, icon } from "./html.js";
import { apiPost } from "./api.js";
import { msgBox } from "./forms.js";
import { confirmDialog } from "./dialog.js";
import { DataTable, stamp } from "./table.js";
import { restoreArchive } from "./backup-restore.js";
import { sizeText } from "./save-file.js";

function vaultRow(entry) {
  const id = String(entry.id ?? entry.backup_id ?? entry.backupId ?? "");
  return {
    id,
    name: entry.filename || entry.fileName || entry.name || id,
    when: entry.created_at || entry.createdAt || entry.uploaded_at || "",
    device: entry.device_name || entry.deviceName || "",
    size: entry.size_bytes ?? entry.sizeBytes ?? null,
  };
}

const COLUMNS = [
  { key: "name", label: "Cloud backup", wrap: true },
  { key: "when", label: "Uploaded", html: r => r.when ? stamp(r.when) : "" },
  { key: "device", label: "From computer", wrap: true },
  { key: "size", label: "Size", num: true, html: r => r.size === null ? "" : sizeText(r.size) },
  { key: "actions", label: "", sortable: false, nowrap: true, html: r => html`
      <button type="button" class="secondary small" data-vault-restore="${r.id}" data-needs="canManageSettings" aria-label="Restore ${r.name} from the Remote Cloud">${icon("clock-rotate-left")}Restore</button>
      <button type="button" class="secondary small" data-vault-delete="${r.id}" data-needs="canManageSettings" aria-label="Delete ${r.name} from the Remote Cloud">${icon("trash")}Delete</button>` },
];

export const vaultPanel = {
  rows: [],
  markup() {
    return html`
      <div class="card" id="bk-vault">
        <h3>${icon("cloud")}<span>Remote Cloud</span></h3>
        <p class="hint">Copies uploaded to the Remote Cloud for the backup e-mail above (or, without one, for this computer). They open only with the backup password they were made with.</p>
        <div class="actions"><button type="button" class="secondary" id="bk-vault-load">${icon("cloud-arrow-down")}Show my cloud backups</button></div>
        <div id="bk-vault-list" hidden></div>
        <div class="form-msg" role="alert" id="bk-vault-msg"></div>
      </div>`;
  },
  // owner() gives {cloudEmail, passphrase} as typed on the screen (empty: the stored ones).
  init({ owner, onRestored }) {
    this.owner = owner; this.onRestored = onRestored;
    this.table = new DataTable($("#bk-vault-list"), { columns: COLUMNS, caption: "Cloud backups", empty: "No cloud backups yet." });
    $("#bk-vault-load").addEventListener("click", () => this.load());
    $("#bk-vault-list").addEventListener("click", e => {
      const restore = e.target.closest("button[data-vault-restore]");
      if (restore) this.restore(this.rows.find(r => r.id === restore.dataset.vaultRestore));
      const remove = e.target.closest("button[data-vault-delete]");
      if (remove) this.remove(this.rows.find(r => r.id === remove.dataset.vaultDelete));
    });
  },
  message(text, kind) { msgBox($("#bk-vault-msg"), text, kind); },
  async load() {
    this.message("Asking the Remote Cloud…", "ok");
    const answer = await apiPost("/api/orvane/backup/cloud/status", this.owner());
    if (!answer.ok) { this.message(answer.error); return; }
    const list = answer.data.backups || answer.data.items || [];
    this.rows = (Array.isArray(list) ? list : []).map(vaultRow).filter(r => r.id);
    $("#bk-vault-list").hidden = false;
    this.table.setRows(this.rows);
    this.message("");
  },
  async restore(row) {
    if (!row) return;
    const facts = [row.name, row.when && "uploaded " + row.when, row.device && "from " + row.device].filter(Boolean).join(" · ");
    const done = await restoreArchive($("#bk-vault"), { path: "/api/orvane/backup/cloud/restore", body: { backupId: row.id, ...this.owner() }, what: "the cloud backup " + row.name, facts });
    if (done) this.onRestored();
  },
  async remove(row) {
    if (!row) return;
    if (!await confirmDialog("Delete this cloud backup?", `${row.name} is removed from the Remote Cloud for good. Backups on this computer stay.`, "Delete")) return;
    const answer = await apiPost("/api/orvane/backup/cloud/delete", { backupId: row.id, ...this.owner() });
    if (!answer.ok) { this.message(answer.error); return; }
    await this.load();
    this.message(`${row.name} was deleted from the Remote Cloud.`, "ok");
  },
};
