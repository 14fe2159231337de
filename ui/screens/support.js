// Support: ask the makers for help. A request is sent at once when the computer is online;
// otherwise it is kept and the program sends it by itself later, so the list shows each
// request's state.
import { $ } from "../lib/dom.js";
import { html, icon } from "../lib/html.js";
import { apiGet, apiPost } from "../lib/api.js";
import { formMsg, msgBox, onSubmit, submitBar } from "../lib/forms.js";
import { DataTable, stamp } from "../lib/table.js";

const TICKET_COLUMNS = [
  { key: "createdAt", label: "Asked", sortable: false, html: t => stamp(t.createdAt) },
  { key: "subject", label: "Subject", wrap: true, sortable: false },
  { key: "ticketRef", label: "Reference", nowrap: true, sortable: false },
  { key: "synced", label: "State", sortable: false, html: t => t.synced
    ? html`<span class="tag ok">Sent</span>`
    : html`<span class="tag warn">Waiting to be sent</span>` },
];

export default {
  id: "support",
  title: "Support",
  icon: "life-ring",
  group: "office",
  suiteTab: "support",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-support" tabindex="-1">Support</h2><p>Ask the makers of Tandaro for help. We answer by e-mail or WhatsApp.</p></div>
      <form id="support-form" class="card" novalidate>
        <h3>${icon("life-ring")}Ask for help</h3>
        <div class="fields">
          <div class="field"><label for="support-name">Your name</label><input id="support-name" name="name" autocomplete="name"></div>
          <div class="field"><label for="support-email">E-mail</label><input id="support-email" name="email" type="email" autocomplete="email"></div>
          <div class="field"><label for="support-phone">WhatsApp phone</label><input id="support-phone" name="phone" inputmode="tel" autocomplete="tel" placeholder="07XX XXX XXX"><small>An e-mail or a WhatsApp phone, so we can reply.</small></div>
          <div class="field"><label for="support-subject">Subject</label><input id="support-subject" name="subject" autocomplete="off"></div>
          <div class="field wide"><label for="support-message">How can we help?</label><textarea id="support-message" name="message" rows="4"></textarea></div>
        </div>
        ${submitBar("paper-plane", "Send")}
      </form>
      <div class="card">
        <h3>${icon("ticket")}Your requests</h3>
        <div id="support-tickets"></div>
        <div class="form-msg" role="alert" id="support-list-msg"></div>
      </div>`;
  },
  init() {
    const form = $("#support-form");
    onSubmit(form, () => this.send(form));
    this.tickets = new DataTable($("#support-tickets"), { pageSize: 10, caption: "Support requests", empty: "No requests yet.", columns: TICKET_COLUMNS });
  },
  async route() { await this.load(); },
  async load() {
    const answer = await apiGet("/api/orvane/info");
    msgBox($("#support-list-msg"), answer.ok ? "" : answer.error);
    if (answer.ok) this.tickets.setRows(answer.data.tickets || []);
  },
  async send(form) {
    const f = form.elements;
    const body = Object.fromEntries(["name", "email", "phone", "subject", "message"].map(k => [k, f[k].value]));
    const answer = await apiPost("/api/orvane/support-ticket", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    form.reset();
    await this.load();
    formMsg(form, answer.data.synced
      ? `Sent. Your reference is ${answer.data.ticketRef}; we will reply soon.`
      : `Not sent yet: this computer could not reach us. Your request is kept as ${answer.data.ticketRef} and will be sent by itself when the computer is back online.`, answer.data.synced ? "ok" : "warn");
  },
  render() {},
};
