// Sending one message to one person, by SMS, e-mail or WhatsApp, from wherever the person is on
// screen (a member's row, a receipt just posted, the Messages screen). It opens a dialog of its
// own; the program sends through the services chosen in the connection settings.
//
// Texts go through the program's SMS route when MSpace or the GSM modem carries them (so they
// land in the SMS log), otherwise through the chosen SMS service. WhatsApp can always be opened
// directly on this computer with the text filled in; a WhatsApp Business service, when one is
// chosen, sends it from the program instead.
import { $, $$ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { apiGet, apiPost } from "./api.js";
import { fieldMsg, clearFieldMsgs, formMsg, onSubmit, submitBar } from "./forms.js";
import { checkPhone, phoneText } from "./phone.js";
import { kes } from "./money.js";

const CHANNEL_NAMES = { sms: "SMS", email: "E-mail", whatsapp: "WhatsApp" };
let dialog = null;
let integrations = {};

// The wa.me address that opens WhatsApp with the text, or "" when the number is no phone number.
export function whatsappLink(phone, text) {
  const read = checkPhone(phone);
  if (read.error || !read.phone) return "";
  return `https://wa.me/${read.phone}?text=${encodeURIComponent(text)}`;
}

function dialogMarkup() {
  return html`<form method="dialog" id="sendmsg-form" novalidate>
    <h3 id="sendmsg-title">Send a message</h3>
    <fieldset class="choice" id="sendmsg-channels"><legend class="sr-only">Send by</legend>
      ${Object.entries(CHANNEL_NAMES).map(([key, name]) => html`<label><input type="radio" name="channel" value="${key}"><b>${name}</b></label>`)}
    </fieldset>
    <div class="field" data-for="sms whatsapp"><label for="sendmsg-phone">Phone number</label><input id="sendmsg-phone" name="phone" inputmode="tel" autocomplete="off" placeholder="07XX XXX XXX"></div>
    <div class="field" data-for="email"><label for="sendmsg-email">E-mail address</label><input id="sendmsg-email" name="email" type="email" autocomplete="off"></div>
    <div class="field" data-for="email"><label for="sendmsg-subject">Subject</label><input id="sendmsg-subject" name="subject" autocomplete="off"></div>
    <div class="field"><label for="sendmsg-text">Message</label><textarea id="sendmsg-text" name="message" rows="4" maxlength="1000"></textarea></div>
    <p class="hint" data-for="whatsapp"><a id="sendmsg-wa" class="button secondary" target="_blank" rel="noopener">${icon("comment")}Open in WhatsApp on this computer</a></p>
    ${submitBar("paper-plane", "Send")}
    <div class="actions"><button type="button" class="secondary" id="sendmsg-close">Close</button></div>
  </form>`;
}

function build() {
  dialog = document.createElement("dialog");
  dialog.id = "sendmsg-dialog";
  dialog.setAttribute("aria-labelledby", "sendmsg-title");
  setHtml(dialog, dialogMarkup());
  document.body.append(dialog);
  const form = $("#sendmsg-form");
  form.addEventListener("change", e => { if (e.target.name === "channel") showChannel(form); });
  form.addEventListener("input", () => updateWhatsappLink(form));
  $("#sendmsg-close").addEventListener("click", () => dialog.close());
  onSubmit(form, () => send(form));
}

function channelOf(form) { return form.elements.channel.value || "sms"; }

// A direct WhatsApp needs no sending by the program: its only action is the link.
function direct(channel) { return channel === "whatsapp" && (integrations.waProvider || "direct_wa") === "direct_wa"; }

function showChannel(form) {
  const channel = channelOf(form);
  for (const el of $$("[data-for]", form)) el.hidden = !el.dataset.for.split(" ").includes(channel);
  $("button[type=submit]", form).hidden = direct(channel);
  formMsg(form, "");
  clearFieldMsgs(form);
  updateWhatsappLink(form);
}

function updateWhatsappLink(form) {
  const link = $("#sendmsg-wa");
  const address = whatsappLink(form.elements.phone.value, form.elements.message.value.trim());
  if (address) link.href = address; else link.removeAttribute("href");
  link.setAttribute("aria-disabled", String(!address));
}

// The request that carries a message on this channel: [path, body].
function request(channel, to, form) {
  const message = form.elements.message.value.trim();
  const viaSmsRoute = (integrations.smsProvider || "mspace") === "mspace" || integrations.defaultSmsChannel === "modem";
  if (channel === "sms" && viaSmsRoute) return ["/api/orvane/sms/send", { recipient: to, message }];
  const body = { channel, recipient: to, message };
  if (channel === "email" && form.elements.subject.value.trim()) body.subject = form.elements.subject.value.trim();
  return ["/api/orvane/messaging/send", body];
}

async function send(form) {
  const channel = channelOf(form);
  const input = channel === "email" ? form.elements.email : form.elements.phone;
  let to = input.value.trim();
  if (channel !== "email") {
    const read = checkPhone(to);
    fieldMsg(input, read.error || "");
    if (read.error) { input.focus(); return; }
    to = read.phone;
  }
  const [path, body] = request(channel, to, form);
  const answer = await apiPost(path, body);
  if (!answer.ok) { formMsg(form, answer.error); return; }
  formMsg(form, answer.data.message || `${CHANNEL_NAMES[channel]} sent.`, "ok");
}

// Opens the dialog for one person: { name, phone, email, channel, subject, text }.
export async function openSendMessage({ name = "", phone = "", email = "", channel = "sms", subject = "", text = "" } = {}) {
  if (!dialog) build();
  const form = $("#sendmsg-form");
  form.reset();
  $("#sendmsg-title").textContent = name ? `Send a message to ${name}` : "Send a message";
  form.elements.phone.value = phone; form.elements.email.value = email;
  form.elements.subject.value = subject; form.elements.message.value = text;
  form.elements.channel.value = channel;
  showChannel(form);
  dialog.showModal();
  // The chosen services decide which way each channel goes; read them fresh each time.
  const info = await apiGet("/api/orvane/info");
  integrations = info.ok ? info.data.integrations || {} : {};
  showChannel(form);
}

// The envelope button of a member's row: data-message holds the member's id.
export function messageButton(member) {
  return html`<button type="button" class="secondary small" data-message="${member.id}" title="Send a message" aria-label="Message ${member._label}">${icon("envelope")}</button>`;
}

// Opens the dialog for the member whose message button was clicked inside `container`.
export function wireMessageButtons(container, memberById) {
  container.addEventListener("click", e => {
    const b = e.target.closest("[data-message]");
    const m = b && memberById(Number(b.dataset.message));
    if (m) openSendMessage({ name: m.fullName, phone: phoneText(m.phoneNo) });
  });
}

// Offers to send a just-posted receipt by SMS or WhatsApp, under the receipt on show in `host`.
export function offerReceiptMessage(host, { receiptNo, totalKES, member, groupName }) {
  if (!member) return;
  const text = `${groupName}: receipt ${receiptNo}, ${kes(totalKES)} received from ${member.fullName}. Thank you.`;
  const bar = document.createElement("div");
  bar.className = "actions sendmsg-receipt";
  setHtml(bar, html`<button type="button" class="secondary small" data-send="sms">${icon("comment-sms")}Send this receipt by SMS</button>\
<button type="button" class="secondary small" data-send="whatsapp">${icon("comment")}Send by WhatsApp</button>`);
  bar.addEventListener("click", e => {
    const b = e.target.closest("[data-send]");
    if (b) openSendMessage({ name: member.fullName, phone: phoneText(member.phoneNo), channel: b.dataset.send, text });
  });
  host.prepend(bar);
}
