// Backups: make an encrypted backup now, choose where backups are kept (this computer, a
// "Your Drive" folder such as a synced cloud drive or USB stick, the Remote Cloud), run them on
// a schedule, and restore one. The backup password is typed once and kept sealed by the
// program; the screen only ever shows whether one is set.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { formMsg, onSubmit, submitBar } from "../lib/forms.js";
import { archivesPanel } from "../lib/backup-archives.js";
import { vaultPanel } from "../lib/backup-vault.js";

const INTERVALS = [["hourly", "Every hour"], ["6hours", "Every 6 hours"], ["daily", "Every day"], ["weekly", "Every week"]];
const LAST_TAGS = { ok: "ok", warning: "warn", error: "bad" };

function lastBackupLine(c) {
  if (c.lastBackupStatus === "never" || !c.lastBackupAt) return html`<span class="tag muted">No backup yet</span> No backup has been made on this computer.`;
  return html`<span class="tag ${LAST_TAGS[c.lastBackupStatus] || "muted"}">Last backup ${c.lastBackupAt}</span> ${c.lastBackupMessage}`;
}

function nextBackupLine(c) {
  return c.enabled && c.nextBackupAt ? `Next automatic backup: ${c.nextBackupAt}.` : "Automatic backups are off.";
}

function driveButton(d) {
  return html`<button type="button" class="secondary small bk-drive" data-path="${d.path}" aria-label="Keep backups in ${d.name}: ${d.path}">${icon("hard-drive")}<span><b>Use ${d.name}</b><small>${d.path}</small></span></button>`;
}

export default {
  id: "backups",
  title: "Backups",
  icon: "box-archive",
  group: "office",
  suiteTab: "backups",
  // Set while the settings form holds edits, so a reload after a backup does not undo them.
  dirty: false,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-backups" tabindex="-1">Backups</h2><p>Encrypted copies of the whole ledger and the program's settings, to bring everything back after a broken or lost computer.</p></div>
      <form id="bk-run-form" class="card" novalidate>
        <h3>${icon("box-archive")}<span>Back up now</span></h3>
        <p id="bk-last"></p>
        <p class="hint" id="bk-next"></p>
        <div class="fields">
          <div class="field span2"><label for="bk-pass">Backup password</label>
            <input id="bk-pass" type="password" autocomplete="new-password" aria-describedby="bk-pass-state">
            <small id="bk-pass-state"></small></div>
        </div>
        ${submitBar("box-archive", "Back up now")}
      </form>
      <form id="bk-settings-form" class="card" novalidate data-needs="canManageSettings">
        <h3>${icon("gear")}<span>Backup settings</span></h3>
        <fieldset>
          <legend>Where backups are kept</legend>
          <div class="fields">
            <div class="field span2"><label for="bk-local">Folder on this computer</label><input id="bk-local" autocomplete="off" spellcheck="false"></div>
            <div class="field span2"><label for="bk-drive">“Your Drive” folder (a synced cloud drive, USB stick or shared folder)</label>
              <div class="inline-row"><input id="bk-drive" autocomplete="off" spellcheck="false" placeholder="None: backups stay on this computer only" aria-describedby="bk-drive-help">
                <button type="button" class="secondary" id="bk-pick">${icon("folder-open")}Choose folder</button></div>
              <small id="bk-drive-help">Each backup is saved in this folder too, so a copy is kept off this computer.</small></div>
          </div>
          <div class="bk-drives" id="bk-drives"></div>
        </fieldset>
        <fieldset>
          <legend>Automatic backups</legend>
          <div class="fields">
            <div class="field"><label class="bk-check" for="bk-enabled"><input id="bk-enabled" type="checkbox">Back up automatically</label></div>
            <div class="field"><label for="bk-interval">How often</label><select id="bk-interval">${INTERVALS.map(([v, t]) => html`<option value="${v}">${t}</option>`)}</select></div>
            <div class="field"><label for="bk-keep">Backups to keep in each folder</label><input id="bk-keep" type="number" min="3" max="365" inputmode="numeric" aria-describedby="bk-keep-help"><small id="bk-keep-help">From 3 to 365; the oldest go first.</small></div>
          </div>
        </fieldset>
        <fieldset>
          <legend>Remote Cloud</legend>
          <div class="fields">
            <div class="field"><label class="bk-check" for="bk-cloud"><input id="bk-cloud" type="checkbox">Also upload every backup to the Remote Cloud</label></div>
            <div class="field"><label for="bk-email">Backup e-mail</label><input id="bk-email" type="email" autocomplete="email" aria-describedby="bk-email-help"><small id="bk-email-help">Finds your cloud backups again from another computer.</small></div>
          </div>
        </fieldset>
        ${submitBar("check", "Save backup settings")}
      </form>
      ${archivesPanel.markup()}
      ${vaultPanel.markup()}`;
  },
  init() {
    const run = $("#bk-run-form"), settings = $("#bk-settings-form");
    onSubmit(run, () => this.runNow(run));
    onSubmit(settings, () => this.saveSettings(settings));
    settings.addEventListener("input", () => { this.dirty = true; });
    $("#bk-pick").addEventListener("click", () => this.pickFolder(settings));
    $("#bk-drives").addEventListener("click", e => {
      const b = e.target.closest("button[data-path]");
      if (b) this.useFolder(settings, b.dataset.path);
    });
    const reload = () => this.load();
    archivesPanel.init(reload);
    vaultPanel.init({ owner: () => ({ cloudEmail: $("#bk-email").value, passphrase: archivesPanel.password() }), onRestored: reload });
  },
  async route() {
    this.dirty = false;
    await this.load();
  },
  render() {},
  async load() {
    const answer = await apiGet("/api/orvane/backup/status");
    if (!answer.ok) { formMsg($("#bk-run-form"), answer.error); return; }
    this.show(answer.data);
  },
  show({ config, backups, detectedDrives }) {
    setHtml($("#bk-last"), lastBackupLine(config));
    $("#bk-next").textContent = nextBackupLine(config);
    $("#bk-pass").value = "";
    $("#bk-pass-state").textContent = config.passphraseConfigured
      ? "A backup password is set and kept sealed by the program. Type a new one only to change it."
      : "No backup password yet: choose one of at least 4 characters and keep it somewhere safe. No backup can be opened without it.";
    if (!this.dirty) this.fillSettings(config, detectedDrives);
    archivesPanel.show(backups);
  },
  fillSettings(c, drives) {
    $("#bk-local").value = c.localFolder;
    $("#bk-drive").value = c.networkFolder;
    $("#bk-enabled").checked = c.enabled;
    $("#bk-interval").value = c.interval;
    $("#bk-keep").value = c.keepCount;
    $("#bk-cloud").checked = c.remoteCloudEnabled;
    $("#bk-email").value = c.cloudEmail;
    setHtml($("#bk-drives"), drives.length
      ? html`<p class="hint">Found on this computer:</p>${drives.map(driveButton)}`
      : html``);
  },
  async runNow(form) {
    formMsg(form, "Backing up… please wait.", "ok");
    const answer = await apiPost("/api/orvane/backup/run-now", { passphrase: $("#bk-pass").value });
    if (!answer.ok) { formMsg(form, answer.error); return; }
    await this.load();
    formMsg(form, answer.data.message, answer.data.status === "ok" ? "ok" : "bad");
  },
  async saveSettings(form) {
    const body = {
      localFolder: $("#bk-local").value, networkFolder: $("#bk-drive").value,
      enabled: $("#bk-enabled").checked, interval: $("#bk-interval").value,
      remoteCloudEnabled: $("#bk-cloud").checked, cloudEmail: $("#bk-email").value,
    };
    const keep = $("#bk-keep").value.trim();
    if (keep !== "") body.keepCount = Number(keep);
    const answer = await apiPost("/api/orvane/backup/config", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.dirty = false;
    this.show(answer.data);
    formMsg(form, "Backup settings saved. " + nextBackupLine(answer.data.config), "ok");
  },
  async pickFolder(form) {
    formMsg(form, "Choose the folder in the window that opened…", "ok");
    const answer = await apiPost("/api/orvane/backup/pick-folder", { initialPath: $("#bk-drive").value });
    // A closed chooser answers "not ok" with a plain 200.
    if (!answer.ok) { formMsg(form, answer.status === 200 ? "No folder was chosen." : answer.error, answer.status === 200 ? "ok" : "bad"); return; }
    this.useFolder(form, answer.data.path);
  },
  useFolder(form, path) {
    $("#bk-drive").value = path;
    this.dirty = true;
    formMsg(form, "Save the settings to keep backups there.", "ok");
  },
};
