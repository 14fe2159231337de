// The group's accounts as settings: adding one, changing its name, kind or opening balance,
// closing it, and choosing the account each payment mode's receipts count in.
import { $ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { apiPost } from "./api.js";
import { formMsg, msgBox, onSubmit, editBar, todayText } from "./forms.js";
import { readNumbers } from "./numbers.js";
import { ACCOUNT_KINDS, accountOptions } from "./accounts.js";

// The payment modes of the receipt form, each with the id of its pick list.
const MODES = [["Cash", "map-cash"], ["M-Pesa Paybill", "map-paybill"], ["M-Pesa Till", "map-till"], ["Bank Deposit", "map-bank"]];

export function accountSettingsMarkup() {
  return html`<div class="card" id="account-card" data-needs="canManageSettings">
    <h3>${icon("building")}<span id="account-title">Add an account</span></h3>
    <form id="account-form" novalidate>
      <div class="fields">
        <div class="field"><label for="ac-name">Account name</label><input id="ac-name" name="name" autocomplete="off" maxlength="80" placeholder="e.g. Equity Bank"></div>
        <div class="field"><label for="ac-kind">Kind</label><select id="ac-kind" name="kind">${ACCOUNT_KINDS.map(([value, label]) => html`<option value="${value}">${label}</option>`)}</select></div>
        <div class="field"><label for="ac-opening">Opening balance (KES)</label><input id="ac-opening" name="openingKES" autocomplete="off" inputmode="decimal"></div>
        <div class="field"><label for="ac-date">Opening date</label><input id="ac-date" name="openingDate" type="date"></div>
        <div class="field" id="ac-status-field" hidden><label for="ac-status">Status</label><select id="ac-status" name="status"><option value="ACTIVE">Active</option><option value="CLOSED">Closed: no new entries</option></select></div>
      </div>
      ${editBar("account", "Add account")}
    </form>
    <form id="mode-map" novalidate>
      <h4>Where members' payments land</h4>
      <p class="hint">Each receipt counts in the account of its payment mode; a mode not chosen here counts in the first cash account.</p>
      <div class="fields">${MODES.map(([mode, id]) => html`<div class="field"><label for="${id}">${mode}</label><select id="${id}" data-mode="${mode}"></select></div>`)}</div>
      <div class="form-msg" id="mode-map-msg" role="alert"></div>
    </form>
  </div>`;
}

// Wires the card; onSaved() runs after each change the ledger stored.
export function wireAccountSettings(onSaved) {
  const form = $("#account-form"), f = form.elements;
  let editing = null, accounts = [];

  function stopEdit() {
    editing = null;
    form.reset();
    f.openingDate.value = todayText();
    $("#ac-status-field").hidden = true;
    $("#account-title").textContent = "Add an account";
    $("#account-submit span").textContent = "Add account";
    $("#account-cancel").hidden = true;
  }

  onSubmit(form, async () => {
    const nums = readNumbers(form);
    if (!nums) return;
    const body = { name: f.name.value.trim(), kind: f.kind.value, openingDate: f.openingDate.value };
    // A change sends the opening balance only when one is typed, so a blank keeps the stored one.
    if (editing) Object.assign(body, { id: editing.id, status: f.status.value });
    if (nums.openingKES !== null || !editing) body.openingKES = nums.openingKES ?? 0;
    const saved = await apiPost("/api/account", body);
    if (!saved.ok) { formMsg(form, saved.error); return; }
    const done = editing ? `Saved the changes to ${body.name}.` : `Added the account ${body.name}.`;
    stopEdit();
    await onSaved();
    formMsg(form, done, "ok");
  });
  $("#account-cancel").addEventListener("click", () => { stopEdit(); formMsg(form, ""); });
  $("#mode-map").addEventListener("change", async e => {
    const select = e.target.closest("select[data-mode]");
    if (!select) return;
    const mapped = await apiPost("/api/account-map", { paymentMode: select.dataset.mode, accountId: Number(select.value) });
    const name = select.selectedOptions[0]?.text;
    await onSaved();
    msgBox($("#mode-map-msg"), mapped.ok ? `${select.dataset.mode} receipts now count in ${name}.` : mapped.error, mapped.ok ? "ok" : "bad");
  });
  stopEdit();

  return {
    // Takes a fresh accounts answer: the mode map shows where each mode lands now.
    fill(answer) {
      accounts = answer.accounts;
      const fallback = accounts.filter(a => a.kind === "cash").sort((a, b) => a.id - b.id)[0];
      for (const [mode, id] of MODES) {
        const select = $("#" + id);
        setHtml(select, accountOptions(accounts));
        const mapped = answer.paymentModes.find(m => m.paymentMode === mode.toUpperCase());
        select.value = String(mapped ? mapped.accountId : fallback?.id ?? "");
      }
    },
    // Opens the form on one account, from its row in the accounts table.
    edit(id) {
      const a = accounts.find(x => x.id === id);
      if (!a) return;
      editing = a;
      f.name.value = a.name; f.kind.value = a.kind; f.openingDate.value = a.openingDate; f.status.value = a.status;
      f.openingKES.value = a.openingKES === undefined ? "" : String(a.openingKES);
      $("#ac-status-field").hidden = false;
      $("#account-title").textContent = `Edit ${a.name}`;
      $("#account-submit span").textContent = "Save changes";
      $("#account-cancel").hidden = false;
      formMsg(form, "");
      $("#account-card").scrollIntoView({ block: "start" });
      f.name.focus({ preventScroll: true });
    },
  };
}
