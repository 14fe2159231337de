// Messages: the connections the program uses to reach people and take payments (SMS, e-mail and
// WhatsApp services, the GSM modem, Paystack and PayPal keys, desktop notifications), the log of
// text messages sent, and asking the makers to support another service.
import { $ } from "../lib/dom.js";
import { html, icon } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { formMsg, onSubmit, submitBar } from "../lib/forms.js";
import { DataTable, stamp } from "../lib/table.js";
import { integrationsMarkup, fillIntegrations, readIntegrations, showChosen } from "../lib/integrations-form.js";
import { openSendMessage } from "../lib/send-message.js";

const LOG_COLUMNS = [
  { key: "createdAt", label: "Sent", sortable: false, html: r => stamp(r.createdAt) },
  { key: "channel", label: "Through", sortable: false },
  { key: "recipients", label: "Recipients", num: true, sortable: false },
  { key: "status", label: "Result", sortable: false, html: r => html`<span class="tag ${/^(sent|dispatched)/i.test(r.status) ? "ok" : "bad"}">${r.status}</span>` },
  { key: "summary", label: "Details", wrap: true, sortable: false },
];

export default {
  id: "messages",
  title: "Messages",
  icon: "comment-sms",
  group: "office",
  needs: "canManageSettings",
  // Set while the settings form holds edits, so opening the screen again does not overwrite them.
  dirty: false,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-messages" tabindex="-1">Messages</h2><p>How the program sends texts, e-mails and WhatsApp messages and takes payments, and the texts it has sent.</p></div>
      <div class="card">
        <h3>${icon("paper-plane")}Send a message</h3>
        <p class="hint">To write to a <span data-word="memberSingular">member</span>, use the ${icon("envelope")} button in their row on the <a href="#members" data-word="memberPlural">Members</a> screen.</p>
        <div class="actions"><button type="button" class="secondary" id="msg-compose">${icon("paper-plane")}Write a message</button></div>
      </div>
      <form id="msg-settings" class="card" novalidate>
        <h3>${icon("gear")}Connections</h3>
        ${integrationsMarkup()}
        ${submitBar("check", "Save connections")}
      </form>
      <div class="card">
        <h3>${icon("comment-sms")}Text messages sent</h3>
        <p class="hint">The latest 50, newest first.</p>
        <div id="msg-log"></div>
      </div>
      <form id="msg-request" class="card" novalidate>
        <h3>${icon("life-ring")}Ask for another service</h3>
        <p class="hint">Is your SMS, e-mail or WhatsApp service not listed? Tell us which one and we will look at adding it.</p>
        <div class="fields">
          <div class="field"><label for="msg-req-channel">For</label><select id="msg-req-channel" name="channel"><option>SMS</option><option>E-mail</option><option>WhatsApp</option><option>Payments</option></select></div>
          <div class="field"><label for="msg-req-name">Service name</label><input id="msg-req-name" name="providerName" autocomplete="off"></div>
          <div class="field"><label for="msg-req-country">Country</label><input id="msg-req-country" name="country" autocomplete="off" placeholder="Kenya"></div>
          <div class="field"><label for="msg-req-contact">Your e-mail or phone</label><input id="msg-req-contact" name="contact" autocomplete="off"></div>
          <div class="field wide"><label for="msg-req-notes">Notes</label><textarea id="msg-req-notes" name="notes" rows="2"></textarea></div>
        </div>
        ${submitBar("paper-plane", "Send the request")}
      </form>`;
  },
  init() {
    const form = $("#msg-settings");
    form.addEventListener("input", () => { this.dirty = true; });
    form.addEventListener("change", e => { if (e.target.dataset.channel) showChosen(form); });
    onSubmit(form, () => this.save(form));
    const request = $("#msg-request");
    onSubmit(request, () => this.askForProvider(request));
    $("#msg-compose").addEventListener("click", () => openSendMessage());
    this.log = new DataTable($("#msg-log"), { pageSize: 10, caption: "Text messages sent", empty: "No text messages sent yet.", columns: LOG_COLUMNS });
  },
  async route() { await this.load(); },
  async load() {
    const answer = await apiGet("/api/orvane/info");
    if (!answer.ok) { formMsg($("#msg-settings"), answer.error); return; }
    if (!this.dirty) fillIntegrations($("#msg-settings"), answer.data.integrations || {});
    this.log.setRows(answer.data.smsLogs || []);
  },
  async save(form) {
    const answer = await apiPost("/api/orvane/integrations", readIntegrations(form));
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.dirty = false;
    await this.load();
    formMsg(form, "Connections saved.", "ok");
  },
  async askForProvider(form) {
    const f = form.elements;
    const answer = await apiPost("/api/orvane/provider-request", {
      channel: f.channel.value, providerName: f.providerName.value, country: f.country.value, contact: f.contact.value, notes: f.notes.value,
    });
    if (!answer.ok) { formMsg(form, answer.error); return; }
    form.reset();
    formMsg(form, answer.data.synced
      ? `Request sent (reference ${answer.data.ticketRef}). Thank you.`
      : `Request kept as ${answer.data.ticketRef}; it will be sent when this computer is back online.`, "ok");
  },
  render() {},
};
