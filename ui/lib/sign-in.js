// The staff sign-in screen: choose your name (or type your username), then your PIN with the
// keyboard or the on-screen pad. Used by the office shell for the sign-in at start, after a lock
// and when the server asks for a signed-in user.
import { $, $$ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { msgBox } from "./forms.js";

const PAD = ["1", "2", "3", "4", "5", "6", "7", "8", "9"];

function markup(users, reason, required) {
  const choices = users.map(u => html`<button type="button" class="secondary user-choice" data-username="${u.username}" aria-pressed="false">\
${icon("user")}<span><b>${u.name}</b><small>${u.roleName}${u.hasPin ? "" : " \u00b7 no PIN"}</small></span></button>`);
  return html`<form method="dialog" id="signin-form" novalidate>
    <h2 id="signin-title">${icon("lock")}Staff sign-in</h2>
    <p class="hint">${required ? "Sign in to use the ledger." : "Sign in to make changes. Reading the books needs no sign-in on this computer."}</p>
    ${reason ? html`<p class="form-msg bad" id="signin-reason">${icon("circle-exclamation")}<span>${reason}</span></p>` : ""}
    <fieldset class="signin-users"><legend>Who is signing in?</legend><div class="user-choices">${choices}</div></fieldset>
    <div class="field"><label for="signin-user">Username</label><input id="signin-user" name="username" autocomplete="username" autocapitalize="none" spellcheck="false"></div>
    <div class="field"><label for="signin-pin">PIN</label><input id="signin-pin" name="pin" type="password" inputmode="numeric" autocomplete="current-password" maxlength="8" aria-describedby="signin-pin-help"><small id="signin-pin-help">Type it, or tap the numbers below.</small></div>
    <div class="pin-pad" role="group" aria-label="PIN pad">
      ${PAD.map(d => html`<button type="button" class="secondary" data-digit="${d}">${d}</button>`)}
      <button type="button" class="secondary" data-erase aria-label="Delete the last digit">${icon("delete-left")}</button>
      <button type="button" class="secondary" data-digit="0">0</button>
      <button type="submit" class="primary" aria-label="Sign in">${icon("check")}</button>
    </div>
    <div class="form-msg" role="alert" id="signin-msg"></div>
    <div class="actions">
      <button type="submit" class="primary">${icon("lock-open")}Sign in</button>
      ${required ? "" : html`<button type="button" class="secondary" id="signin-cancel">Not now</button>`}
    </div>
  </form>`;
}

// A fresh dialog each time, so no listener of an earlier opening is left behind.
function dialogElement() {
  $("#signin-dialog")?.remove();
  const dialog = document.createElement("dialog");
  dialog.id = "signin-dialog";
  dialog.className = "signin";
  dialog.setAttribute("aria-labelledby", "signin-title");
  document.body.append(dialog);
  return dialog;
}

// Opens the sign-in screen. signIn(username, pin) resolves to the server's refusal text or ""
// when signed in. Resolves once someone signed in, or when the user closes a screen that was
// not `required`.
export function signInDialog({ config, reason, required, signIn }) {
  const roles = new Map((config.roles || []).map(r => [String(r.id).toLowerCase(), r.name]));
  const users = (config.users || []).filter(u => u.active !== false)
    .map(u => ({ ...u, roleName: roles.get(String(u.roleId).toLowerCase()) || u.roleId }));
  const dialog = dialogElement();
  setHtml(dialog, markup(users, reason, required));
  const form = $("#signin-form", dialog), name = $("#signin-user", dialog), pin = $("#signin-pin", dialog), msg = $("#signin-msg", dialog);

  const choose = username => {
    name.value = username;
    for (const b of $$(".user-choice", dialog)) b.setAttribute("aria-pressed", String(b.dataset.username === username));
    pin.focus();
  };
  dialog.addEventListener("click", e => {
    const who = e.target.closest(".user-choice");
    if (who) choose(who.dataset.username);
    const digit = e.target.closest("[data-digit]");
    if (digit && pin.value.length < 8) pin.value += digit.dataset.digit;
    if (e.target.closest("[data-erase]")) pin.value = pin.value.slice(0, -1);
    if (e.target.closest("#signin-cancel")) dialog.close("cancel");
  });
  name.addEventListener("input", () => { for (const b of $$(".user-choice", dialog)) b.setAttribute("aria-pressed", "false"); });
  // Digits typed while a pad key has the focus go into the PIN, as on a till.
  dialog.addEventListener("keydown", e => {
    if (e.target === name || e.target === pin || e.ctrlKey || e.altKey || e.metaKey) return;
    if (/^[0-9]$/.test(e.key) && pin.value.length < 8) { pin.value += e.key; e.preventDefault(); }
    else if (e.key === "Backspace") { pin.value = pin.value.slice(0, -1); e.preventDefault(); }
  });

  return new Promise(resolve => {
    let busy = false;
    form.addEventListener("submit", async e => {
      e.preventDefault();
      if (busy) return;
      const key = name.value.trim();
      if (!key) { msgBox(msg, "Choose your name above or type your username."); name.focus(); return; }
      busy = true;
      msgBox(msg, "");
      const refusal = await signIn(key, pin.value.trim());
      busy = false;
      if (refusal) {
        msgBox(msg, refusal);
        // A refused PIN is typed again from the start.
        pin.value = "";
        pin.focus();
        return;
      }
      dialog.close("signed-in");
    });
    dialog.addEventListener("cancel", e => { if (required) e.preventDefault(); });
    // The browser closes a dialog anyway on a second Escape in a row; a required sign-in then
    // simply opens again.
    dialog.addEventListener("close", () => {
      if (required && dialog.returnValue !== "signed-in") { dialog.showModal(); return; }
      resolve(dialog.returnValue === "signed-in");
    });
    dialog.returnValue = "";
    dialog.showModal();
    const first = users.length === 1 ? null : $(".user-choice", dialog);
    if (users.length === 1) choose(users[0].username); else (first || name).focus();
  });
}
