// The connection settings form: the message services with their credentials, the payment keys,
// the GSM modem and the desktop notification switch. It is filled from the "integrations" the
// program reports (secrets only as a mask) and read back into the body the program saves.
//
// A secret is never put back into a field. Its field stays empty with the saved mask beside it;
// sent empty, the program keeps the stored secret (a top-level one is then left out of the body
// altogether, since the program would store whatever arrives there).
import { $, $$ } from "./dom.js";
import { html } from "./html.js";
import { CHANNELS, chosenProvider } from "./providers.js";

// The settings' own members, by fieldset. `clear` names the flag that removes a saved secret.
const MSPACE = [
  { key: "mspaceUsername", label: "MSpace username" },
  { key: "mspaceSenderId", label: "Sender name (sender ID)" },
  { key: "mspaceApiKey", label: "MSpace secret key", secret: true, mask: "mspaceApiKeyMask", clear: "clearMspaceApiKey" },
  { key: "mspaceMethod", label: "How to call MSpace", options: [["POST_JSON", "JSON (usual)"], ["POST_XML", "XML"], ["GET", "Web address (GET)"]] },
  { key: "mspaceEndpoint", label: "MSpace address", type: "url", hint: "Leave empty for MSpace's usual address." },
];
const PAYSTACK = [
  { key: "paystackPublicKey", label: "Paystack public key" },
  { key: "paystackSecretKey", label: "Paystack secret key", secret: true, mask: "paystackSecretMask", clear: "clearPaystackSecret" },
  { key: "paystackCurrency", label: "Currency", hint: "KES for M-Pesa." },
];
const PAYPAL = [
  { key: "paypalClientId", label: "PayPal client ID" },
  { key: "paypalClientSecret", label: "PayPal secret", secret: true, mask: "paypalSecretMask", clear: "clearPaypalSecret" },
  { key: "paypalMode", label: "PayPal account", options: [["live", "Live (real payments)"], ["sandbox", "Sandbox (trying it out)"]] },
];
const MODEM = [
  { key: "defaultSmsChannel", label: "Send texts through", options: [["mspace", "The SMS service chosen above"], ["modem", "The GSM modem on this computer"]] },
  { key: "modemPort", label: "Modem port", hint: "e.g. /dev/ttyUSB0; the Devices screen lists the ports it finds." },
];
const TOP_FIELDS = [...MSPACE, ...PAYSTACK, ...PAYPAL, ...MODEM];

const idOf = (...parts) => "msg-" + parts.join("-");

function savedNote(id, mask) {
  return html`<small id="${id}-saved">${mask ? `Saved: ${mask}. Leave empty to keep it.` : "Not saved yet."}</small>`;
}

// One labelled field. Top-level members carry data-top; provider fields data-config.
function field(f, id, data) {
  const input = f.options
    ? html`<select id="${id}" name="${f.key}" ${data}>${f.options.map(([v, t]) => html`<option value="${v}">${t}</option>`)}</select>`
    : f.secret
      ? html`<input id="${id}" name="${f.key}" type="password" autocomplete="new-password" data-secret="${f.mask || f.key}" aria-describedby="${id}-saved" ${data}>`
      : html`<input id="${id}" name="${f.key}" type="${f.type || "text"}" autocomplete="off" ${data}>`;
  const clear = f.clear
    ? html`<label class="msg-clear" hidden><input type="checkbox" name="${f.clear}" data-clear="${f.key}"> Remove the saved key</label>` : "";
  // Choices with long names take two columns, so they are not cut short.
  return html`<div class="field${f.options ? " span2" : ""}"><label for="${id}">${f.label}</label>${input}${f.secret ? savedNote(id, "") : ""}${clear}${f.hint ? html`<small>${f.hint}</small>` : ""}</div>`;
}

const topFields = list => html`<div class="fields">${list.map(f => field(f, idOf(f.key), html`data-top`))}</div>`;

function providerFields(channel, p) {
  if (!p.fields.length) return "";
  return html`<div class="fields" data-provider-of="${channel.key}" data-provider="${p.key}" hidden>\
${p.fields.map(f => field(f, idOf(channel.key, p.key, f.key), html`data-config="${channel.key}"`))}</div>`;
}

function channelFieldset(channel) {
  const id = idOf(channel.key, "provider");
  return html`<fieldset><legend>${channel.title}</legend>
    <div class="fields"><div class="field span2"><label for="${id}">Service</label>
      <select id="${id}" name="${channel.setting}" data-channel="${channel.key}">${channel.providers.map(p => html`<option value="${p.key}">${p.name}</option>`)}</select></div></div>
    ${channel.key === "sms" ? html`<div data-provider-of="sms" data-provider="mspace" hidden>${topFields(MSPACE)}</div>` : ""}
    ${channel.providers.map(p => providerFields(channel, p))}
  </fieldset>`;
}

export function integrationsMarkup() {
  return html`${CHANNELS.map(channelFieldset)}
    <fieldset><legend>GSM modem</legend>${topFields(MODEM)}</fieldset>
    <fieldset><legend>Paystack (M-Pesa and card payments)</legend>${topFields(PAYSTACK)}</fieldset>
    <fieldset><legend>PayPal</legend>${topFields(PAYPAL)}</fieldset>
    <fieldset><legend>Notifications</legend>
      <label class="msg-check" for="msg-notificationsEnabled"><input type="checkbox" id="msg-notificationsEnabled" name="notificationsEnabled"> Show notifications on this computer's desktop</label>
    </fieldset>`;
}

// Shows only the chosen service's fields in each channel's fieldset.
export function showChosen(form) {
  for (const select of $$("select[data-channel]", form))
    for (const group of $$(`[data-provider-of="${select.dataset.channel}"]`, form)) group.hidden = group.dataset.provider !== select.value;
}

function showSecret(input, mask) {
  input.value = "";
  const note = $(`#${input.id}-saved`);
  note.textContent = mask ? `Saved: ${mask}. Leave empty to keep it.` : "Not saved yet.";
  const clear = input.parentElement.querySelector("[data-clear]");
  if (clear) { clear.checked = false; clear.parentElement.hidden = !mask; }
}

export function fillIntegrations(form, integrations) {
  for (const input of $$("[data-top]", form)) {
    if (input.dataset.secret) showSecret(input, integrations[input.dataset.secret]);
    else input.value = integrations[input.name] ?? "";
  }
  for (const channel of CHANNELS) {
    const chosen = chosenProvider(channel, integrations);
    $(`#${idOf(channel.key, "provider")}`).value = chosen;
    const config = integrations[channel.config] || {};
    for (const input of $$(`[data-config="${channel.key}"]`, form)) {
      const own = input.closest("[data-provider]").dataset.provider === chosen;
      const value = own ? config[input.name] ?? "" : "";
      if (input.dataset.secret) showSecret(input, value); else input.value = value;
    }
  }
  form.elements.notificationsEnabled.checked = integrations.notificationsEnabled !== false;
  showChosen(form);
}

// The body of the save: every member of the form, secrets only when typed, and for each
// channel the chosen service's configuration (which replaces the stored one).
export function readIntegrations(form) {
  const body = {};
  for (const input of $$("[data-top]", form)) {
    const value = input.value.trim();
    if (!input.dataset.secret || value) body[input.name] = value;
  }
  // A key typed in the same save wins over removing the old one (the program would apply both).
  for (const box of $$("[data-clear]", form)) if (box.checked && !body[box.dataset.clear]) body[box.name] = true;
  for (const channel of CHANNELS) {
    const chosen = $(`#${idOf(channel.key, "provider")}`).value;
    body[channel.setting] = chosen;
    const group = $(`[data-provider-of="${channel.key}"][data-provider="${chosen}"]`, form);
    const inputs = group ? $$(`[data-config="${channel.key}"]`, group) : [];
    if (inputs.length) body[channel.config] = Object.fromEntries(inputs.map(i => [i.name, i.value.trim()]));
  }
  body.notificationsEnabled = form.elements.notificationsEnabled.checked;
  return body;
}
