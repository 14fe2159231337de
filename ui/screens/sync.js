// Phones & sync: the address at which a phone on the same Wi-Fi opens the ledger (with a QR
// code to scan), and the team's cloud sync: its code and password, automatic sync, and a sync
// run on demand.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { formMsg, onSubmit, busyButton, submitBar } from "../lib/forms.js";
import { qrSvg } from "../lib/qr.js";
import { refresh } from "../lib/store.js";

const MIN_LENGTH = 4;

// The address the program found for this computer; 127.0.0.1 means it found no network.
function phoneAddressNote(url) {
  return /^http:\/\/127\./.test(url)
    ? "This computer is not on a local network right now, so phones cannot reach it. Connect it to the group's Wi-Fi and open this screen again."
    : "The phone must be on the same Wi-Fi as this computer. Scan the code with the phone's camera, or type the address into its browser.";
}

export default {
  id: "sync",
  title: "Phones & sync",
  icon: "mobile-screen-button",
  group: "office",
  needs: "canManageSettings",
  passkeySet: false,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-sync" tabindex="-1">Phones &amp; sync</h2><p>Open the ledger on a phone, and keep the officials' phones in step over the internet.</p></div>
      <div class="card" id="sy-phone">
        <h3>${icon("qrcode")}<span>Open on a phone</span></h3>
        <div class="sy-pair">
          <div class="sy-qr" id="sy-qr"></div>
          <div class="sy-address">
            <span class="label" id="sy-url-label">Address for phones</span>
            <output id="sy-url" aria-labelledby="sy-url-label">…</output>
            <p class="hint" id="sy-url-note"></p>
          </div>
        </div>
        <div class="form-msg" role="alert" id="sy-phone-msg"></div>
      </div>
      <form id="sy-form" class="card" novalidate>
        <h3>${icon("cloud")}<span>Cloud sync</span></h3>
        <p class="hint">Phones of the team that use the same sync code and password see this ledger, and what they record is brought in here at each sync.</p>
        <div class="fields">
          <div class="field"><label for="sy-code">Sync code</label><input id="sy-code" autocomplete="off" autocapitalize="characters" spellcheck="false"></div>
          <div class="field span2"><label for="sy-pass">Sync password</label><input id="sy-pass" type="password" autocomplete="new-password" aria-describedby="sy-pass-state"><small id="sy-pass-state"></small></div>
          <div class="field wide"><label class="sy-check" for="sy-auto"><input id="sy-auto" type="checkbox">Sync automatically (about once a minute while the program runs)</label></div>
        </div>
        <p class="hint" id="sy-last"></p>
        <div class="actions">
          <button type="submit" class="primary">${icon("check")}Save sync settings</button>
          <button type="button" class="secondary" id="sy-now">${icon("rotate")}Sync now</button>
        </div>
        <div class="form-msg" role="alert"></div>
      </form>`;
  },
  init() {
    const form = $("#sy-form");
    onSubmit(form, () => this.save(form));
    $("#sy-now").addEventListener("click", e => busyButton(e.currentTarget, () => this.syncNow(form)));
  },
  async route() { await this.load(); },
  render() {},
  async load() {
    const answer = await apiGet("/api/orvane/info");
    if (!answer.ok) { formMsg($("#sy-phone"), answer.error); return; }
    this.showPhoneAddress(answer.data.lanPhoneURL);
    this.fill(answer.data.integrations || {});
  },
  showPhoneAddress(url) {
    $("#sy-url").textContent = url;
    $("#sy-url-note").textContent = phoneAddressNote(url);
    $("#sy-qr").replaceChildren(qrSvg(url, "QR code for " + url));
  },
  fill(settings) {
    $("#sy-code").value = settings.syncRoomCode || "";
    $("#sy-pass").value = "";
    $("#sy-auto").checked = !!settings.cloudSyncEnabled;
    this.passkeySet = !!settings.syncPasskeyConfigured;
    $("#sy-pass-state").textContent = this.passkeySet
      ? "A sync password is set. Type a new one only to change it."
      : "No sync password yet: at least 4 characters, the same on every phone.";
    $("#sy-last").textContent = settings.lastCloudSyncAt ? "Last synced " + settings.lastCloudSyncAt + "." : "Not synced yet.";
  },
  typed() {
    return { code: $("#sy-code").value.trim().toUpperCase(), pass: $("#sy-pass").value.trim() };
  },
  async save(form) {
    const { code, pass } = this.typed();
    const auto = $("#sy-auto").checked;
    // Automatic sync with nothing to sync under would fail quietly every minute.
    if (auto && (code.length < MIN_LENGTH || (!pass && !this.passkeySet) || (pass && pass.length < MIN_LENGTH))) {
      formMsg(form, "Enter the sync code and password (at least 4 characters each) before turning on automatic sync.");
      return;
    }
    const body = { syncRoomCode: code, cloudSyncEnabled: auto };
    if (pass) body.syncPasskey = pass;
    const answer = await apiPost("/api/orvane/integrations", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    await this.load();
    formMsg(form, "Sync settings saved.", "ok");
  },
  async syncNow(form) {
    formMsg(form, "");
    const { code, pass } = this.typed();
    const answer = await apiPost("/api/orvane/sync/cloud-now", { syncRoomCode: code, syncPasskey: pass });
    if (!answer.ok) { formMsg(form, answer.error); return; }
    const { message, syncedAt, appliedMobileActions } = answer.data;
    await this.load();
    // Actions from phones changed the ledger: show them on every screen.
    if (appliedMobileActions > 0) await refresh();
    formMsg(form, `${message} Finished at ${syncedAt}.`, "ok");
  },
};
