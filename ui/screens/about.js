// Updates & about: which program and version this is, on which machine, and its updates. The
// program fetches and checks updates by itself in the background; here the user sees where that
// stands, asks for a check now, and restarts into a downloaded update.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { msgBox, busyButton } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialog.js";

const POLL_MS = 1500;
const CHECK_WAIT_MS = 15000;
const RESTART_WAIT_MS = 90000;
// A check runs in the background shortly after it is asked for: until then the old status shows.
const CHECK_START_MS = 2500;

// What each update status means to the user, and the tag it wears.
const STATUS = {
  up_to_date: { tag: "ok", text: () => "Up to date" },
  checking: { tag: "muted", text: () => "Checking for updates…" },
  downloading: { tag: "muted", text: u => `Downloading version ${u.latestVersion}…` },
  offline: { tag: "warn", text: () => "Could not reach the update service" },
  ready_to_restart: { tag: "brand", text: u => `Version ${u.latestVersion} is ready to install` },
};

function statusLine(update) {
  const known = STATUS[update.status] || { tag: "muted", text: () => update.status };
  return html`<span class="tag ${known.tag}" id="ab-status">${known.text(update)}</span>`;
}

function statusHelp(update) {
  if (update.readyToRestart) return "The update was downloaded and its signature checked. Restart to install it; it is also installed the next time the program is closed.";
  if (update.status === "offline") return "This computer could not reach the update service (no internet, or the service is down). The ledger works as usual; the program tries again by itself every minute.";
  return "The program looks for updates by itself every minute and installs only updates signed by the maker.";
}

const sleep = ms => new Promise(r => setTimeout(r, ms));

export default {
  id: "about",
  title: "Updates & about",
  icon: "circle-info",
  group: "office",
  suiteTab: "about",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-about" tabindex="-1">Updates &amp; about</h2><p>This program, this computer, and the program's updates.</p></div>
      <div class="grid2">
        <div class="card">
          <h3>${icon("circle-info")}<span>About this program</span></h3>
          <dl class="ab-facts" id="ab-facts"></dl>
        </div>
        <div class="card" id="ab-update">
          <h3>${icon("download")}<span>Updates</span></h3>
          <p id="ab-status-line"></p>
          <p class="hint" id="ab-help"></p>
          <div class="actions">
            <button type="button" class="secondary" id="ab-check">${icon("rotate")}Check now</button>
            <button type="button" class="primary" id="ab-restart" data-needs="canEdit" hidden>${icon("power-off")}Restart to update</button>
          </div>
          <div class="form-msg" role="alert" id="ab-msg"></div>
          <div id="ab-notes-box" hidden>
            <h4 class="ab-notes-head">What is new in version <span id="ab-notes-version"></span></h4>
            <p class="ab-notes" id="ab-notes"></p>
          </div>
        </div>
      </div>`;
  },
  init() {
    $("#ab-check").addEventListener("click", e => busyButton(e.currentTarget, () => this.checkNow()));
    $("#ab-restart").addEventListener("click", e => busyButton(e.currentTarget, () => this.restart()));
  },
  async route() {
    msgBox($("#ab-msg"), "");
    await this.load();
  },
  render() {},
  // Loads the information answer and shows it; gives its update part, or null on failure.
  async load() {
    const answer = await apiGet("/api/orvane/info");
    if (!answer.ok) { msgBox($("#ab-msg"), answer.error); return null; }
    this.show(answer.data);
    return answer.data.update;
  },
  show(info) {
    const facts = [["Program", info.appName], ["Version", info.version], ["Platform", info.platform], ["Machine ID", info.machineId]];
    setHtml($("#ab-facts"), html`${facts.map(([k, v]) => html`<div><dt>${k}</dt><dd>${v}</dd></div>`)}`);
    const update = info.update;
    setHtml($("#ab-status-line"), html`${statusLine(update)} <span class="ab-versions">This version ${update.currentVersion}; newest known ${update.latestVersion}.</span>`);
    $("#ab-help").textContent = statusHelp(update);
    $("#ab-restart").hidden = !update.readyToRestart;
    $("#ab-notes-box").hidden = !update.releaseNotes;
    $("#ab-notes-version").textContent = update.latestVersion;
    $("#ab-notes").textContent = update.releaseNotes;
  },
  // Asks for a check, then follows the background check until it has an outcome.
  async checkNow() {
    const answer = await apiPost("/api/orvane/check-update", {});
    if (!answer.ok) { msgBox($("#ab-msg"), answer.error); return; }
    msgBox($("#ab-msg"), answer.data.message, "ok");
    const started = Date.now();
    while (Date.now() - started < CHECK_WAIT_MS) {
      await sleep(POLL_MS);
      const update = await this.load();
      if (!update) return;
      if (Date.now() - started >= CHECK_START_MS && update.status !== "checking" && update.status !== "downloading") break;
    }
    msgBox($("#ab-msg"), "");
  },
  async restart() {
    const sure = await confirmDialog("Restart to update?", "Tandaro closes, installs the new version and starts again. Anyone using the ledger on a phone loses the connection for a moment.", "Restart now");
    if (!sure) return;
    msgBox($("#ab-msg"), "Restarting to install the update… this page reloads when the program is back.", "ok");
    // The program ends without answering; the dropped connection is the expected outcome.
    await apiPost("/api/orvane/restart-update", {});
    await this.waitForRestart();
  },
  async waitForRestart() {
    const started = Date.now();
    await sleep(3000);
    while (Date.now() - started < RESTART_WAIT_MS) {
      if ((await apiGet("/api/orvane/info")).ok) { location.reload(); return; }
      await sleep(POLL_MS);
    }
    msgBox($("#ab-msg"), "The program has not come back yet. Start Tandaro again, then reload this page.");
  },
};
