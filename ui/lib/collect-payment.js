// Collecting a member's payment from the receipts screen: an M-Pesa prompt on the member's
// phone through Paystack (or Paystack's checkout page when no prompt can be sent), or a card
// payment through a PayPal checkout in US dollars. The page asks the gateway every few seconds
// whether the money has arrived, with a countdown and a Cancel button; once it has, the treasurer
// may fill the receipt form with the payment's reference and amount, then split and post it as
// usual. Nothing is posted to the books from here.
import { $ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { apiGet, apiPost } from "./api.js";
import { formMsg, onSubmit, fieldMsg, submitBar } from "./forms.js";
import { readNumbers } from "./numbers.js";
import { checkPhone, phoneText } from "./phone.js";
import { kes } from "./money.js";
import { membersById, word } from "./store.js";

const POLL_SECONDS = 3;
// An M-Pesa prompt expires within a minute or two; after this the page stops asking.
const GIVE_UP_SECONDS = 180;
// Gateway states after which the payment will not complete.
const FAILED = /^(failed|abandoned|reversed|cancelled|declined|voided)$/i;
// The reference the program gives every gateway payment it starts.
const GATEWAY_REFERENCE = /^MERCH_\d{14}_\d{3}$/i;

// True for a code the program's own gateway payment produced (not an M-Pesa code's shape, but
// right for a receipt of a payment collected here).
export function isGatewayReference(code) { return GATEWAY_REFERENCE.test(String(code).trim()); }

// How each gateway is asked and what its payment becomes on the receipt. M-Pesa through Paystack
// is paid in shillings; a card payment is in dollars, so its shilling amount is left to the
// treasurer, who knows what the group received for it.
const GATEWAYS = {
  mpesa: {
    name: "Paystack",
    start: "/api/orvane/customer-paystack/charge",
    verify: ref => "/api/orvane/customer-paystack/verify?reference=" + encodeURIComponent(ref),
    mode: "M-Pesa Paybill",
    started: (d, phone) => d.fallback_checkout
      ? { id: d.reference, link: d.authorization_url, linkText: "Open the Paystack checkout page",
          text: "No M-Pesa prompt could be sent to a phone, so the member can pay on the Paystack checkout page instead." }
      : { id: d.reference, text: `M-Pesa prompt sent to ${phoneText(phone)}. Ask the member to enter their M-Pesa PIN.` },
    paid: d => ({ amountKES: d.amount, text: `Paid by M-Pesa: ${kes(d.amount)}, reference ${d.reference}.` }),
  },
  card: {
    name: "PayPal",
    start: "/api/orvane/customer-paypal/create",
    verify: id => "/api/orvane/customer-paypal/verify?orderId=" + encodeURIComponent(id),
    mode: "Bank Deposit",
    started: d => ({ id: d.orderId, link: d.approve_url, linkText: `Open the PayPal checkout ($${d.amountUsd.toFixed(2)})`,
      text: "Open the PayPal checkout and let the member pay by card." }),
    paid: d => ({ amountKES: null, text: `Paid by card through PayPal, order ${d.reference}.` }),
  },
};

export function collectMarkup() {
  return html`<div class="card collect" id="collect-card" data-needs="canCreate">
    <h3>${icon("mobile-screen-button")}Collect the payment</h3>
    <p class="hint">Ask the member's phone for the money by M-Pesa, or send a card checkout. Once it is paid, the receipt form above is filled in for you to check and post.</p>
    <div class="collect-ways">
      <form id="collect-mpesa" novalidate aria-label="Collect by M-Pesa">
        <div class="fields">
          <div class="field"><label for="collect-phone">M-Pesa phone</label><input id="collect-phone" name="phone" autocomplete="off" inputmode="tel" placeholder="07XX XXX XXX"><small>Filled from the chosen member; may be changed.</small></div>
          <div class="field"><label for="collect-kes">Amount (KES)</label><input id="collect-kes" name="amount" autocomplete="off" inputmode="decimal"></div>
        </div>
        ${submitBar("mobile-screen-button", "Collect by M-Pesa")}
      </form>
      <form id="collect-paypal" novalidate aria-label="Collect by card">
        <div class="fields">
          <div class="field"><label for="collect-usd">Card amount (US dollars)</label><input id="collect-usd" name="amountUsd" autocomplete="off" inputmode="decimal"><small>Paid by card through PayPal.</small></div>
        </div>
        ${submitBar("credit-card", "Collect by card (PayPal)")}
      </form>
    </div>
    <div class="collect-watch" id="collect-watch" hidden>
      <p id="collect-status" role="status"></p>
      <p id="collect-link-line" hidden><a id="collect-link" target="_blank" rel="noopener noreferrer">${icon("arrow-up-right-from-square")}<span></span></a></p>
      <p id="collect-countdown" class="collect-countdown" aria-live="off"></p>
      <div class="actions">
        <button type="button" class="primary" id="collect-fill" hidden>${icon("check")}Fill in the receipt</button>
        <button type="button" class="secondary" id="collect-cancel">${icon("xmark")}Cancel</button>
      </div>
    </div>
  </div>`;
}

// Wires the card to the receipt form and its member picker. Returns the hook the receipt
// screen calls when another member is chosen.
export function wireCollect(receiptForm, picker) {
  const collector = new Collector(receiptForm, picker);
  return { memberPicked: () => collector.memberPicked() };
}

class Collector {
  constructor(receiptForm, picker) {
    this.receiptForm = receiptForm; this.picker = picker;
    // The collection being watched: { gateway, form, id, memberId, left, waited, checking, paid }.
    this.current = null;
    this.timer = 0;
    onSubmit($("#collect-mpesa"), () => this.startMpesa($("#collect-mpesa")));
    onSubmit($("#collect-paypal"), () => this.startCard($("#collect-paypal")));
    $("#collect-cancel").addEventListener("click", () => this.cancel());
    $("#collect-fill").addEventListener("click", () => this.fill());
  }
  // The phone follows the chosen member unless the treasurer typed another one.
  memberPicked() {
    const input = $("#collect-phone");
    if (input.value && input.value !== input.dataset.filled) return;
    const m = membersById.get(this.picker.value);
    input.value = input.dataset.filled = m ? phoneText(m.phoneNo) : "";
    fieldMsg(input, "");
  }
  async startMpesa(form) {
    const input = form.elements.phone, nums = readNumbers(form);
    const phone = checkPhone(input.value);
    fieldMsg(input, phone.error || "");
    if (!nums || phone.error) return;
    await this.start(form, "mpesa", { amount: nums.amount ?? 0, phone: phone.phone, description: this.description() }, phone.phone);
  }
  async startCard(form) {
    const nums = readNumbers(form);
    if (!nums) return;
    await this.start(form, "card", { amountUsd: nums.amountUsd ?? 0, openBrowser: false, description: this.description() });
  }
  // What the gateway shows the payer and the group's statement: who paid; the gateway's own
  // wording when no member is chosen.
  description() {
    const m = membersById.get(this.picker.value);
    return m ? `Payment by ${m.fullName} (${m.memberNo})` : "";
  }
  // Starts a payment at its gateway; a refusal shows under the form that asked, input kept.
  async start(form, way, body, phone) {
    if (this.current && !this.current.paid) { formMsg(form, "A payment is already being watched: cancel it first."); return; }
    const gateway = GATEWAYS[way];
    const answer = await apiPost(gateway.start, body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    const started = gateway.started(answer.data, phone);
    this.stop();
    this.current = { gateway, form, id: started.id, memberId: this.picker.value, left: POLL_SECONDS, waited: 0, checking: false, paid: null };
    this.show(started.text, started.link, started.linkText);
    this.timer = setInterval(() => this.tick(), 1000);
    this.countdown();
  }
  show(text, link, linkText) {
    $("#collect-watch").hidden = false;
    $("#collect-status").textContent = text;
    $("#collect-link-line").hidden = !link;
    if (link) { $("#collect-link").href = link; $("#collect-link span").textContent = linkText; }
    $("#collect-fill").hidden = true;
    $("#collect-cancel").hidden = false;
  }
  countdown() {
    const c = this.current;
    $("#collect-countdown").textContent = c.checking ? `Checking with ${c.gateway.name}\u2026`
      : `Waiting for the payment \u2014 checking again in ${c.left} s.`;
  }
  async tick() {
    const c = this.current;
    if (!c || c.checking) return;
    c.left -= 1; c.waited += 1;
    if (c.left > 0) { this.countdown(); return; }
    c.checking = true; this.countdown();
    const answer = await apiGet(c.gateway.verify(c.id));
    // Cancelled (or replaced) while the gateway was being asked: its answer is not wanted.
    if (this.current !== c) return;
    c.checking = false; c.left = POLL_SECONDS;
    if (!answer.ok) return this.end(answer.error);
    const d = answer.data;
    if (d.paid) return this.paid(d);
    if (FAILED.test(d.status || "")) {
      return this.end(`The payment did not go through (${c.gateway.name}: ${d.gateway_response || d.status}). Nothing was posted.`);
    }
    if (c.waited >= GIVE_UP_SECONDS) {
      return this.end(`No payment came within ${GIVE_UP_SECONDS / 60} minutes, so the page stopped checking. Nothing was posted; if the member paid after all, check the statement before posting the receipt.`);
    }
    this.countdown();
  }
  paid(d) {
    this.stop();
    const c = this.current;
    c.paid = { reference: d.reference, ...c.gateway.paid(d) };
    $("#collect-status").textContent = c.paid.text;
    $("#collect-countdown").textContent = "Fill in the receipt, split the amount as it should go, then post it.";
    $("#collect-link-line").hidden = true;
    $("#collect-fill").hidden = false;
    $("#collect-cancel").hidden = true;
    formMsg(c.form, "");
  }
  // Stops watching and says why under the form that started the payment.
  end(text) {
    const c = this.current;
    this.stop();
    this.current = null;
    $("#collect-watch").hidden = true;
    formMsg(c.form, text);
  }
  cancel() {
    if (this.current) this.end("Stopped checking this payment. Nothing was posted.");
  }
  stop() { clearInterval(this.timer); this.timer = 0; }
  // Puts the paid payment into the receipt form: its member, mode, reference, and the amount
  // under shares (the first part of a contribution); the treasurer moves any of it to welfare,
  // loan or fines before posting.
  fill() {
    const { paid, memberId, gateway } = this.current;
    const f = this.receiptForm.elements;
    if (memberId && this.picker.value !== memberId) this.picker.setValue(memberId);
    f.paymentMode.value = gateway.mode;
    f.paymentMode.dispatchEvent(new Event("change"));
    f.refCode.value = paid.reference;
    for (const name of ["welfareKES", "loanRepayKES", "finesKES"]) f[name].value = "";
    f.sharesKES.value = paid.amountKES === null ? "" : paid.amountKES.toFixed(2);
    f.sharesKES.dispatchEvent(new Event("input"));
    this.current = null;
    $("#collect-watch").hidden = true;
    formMsg(this.receiptForm, paid.amountKES === null
      ? `Reference ${paid.reference} filled in. Enter the shillings the card payment brought, split as it should go, then post the receipt.`
      : `${kes(paid.amountKES)} and reference ${paid.reference} filled in under ${word("sharesLabel")}. Move any part to welfare, loan or fines, then post the receipt.`, "ok");
    f.sharesKES.focus({ preventScroll: true });
    this.receiptForm.scrollIntoView({ block: "start" });
  }
}
