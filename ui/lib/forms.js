// Form plumbing shared by the screens: the message box under a form, one submission at a
// time, and reading numbers and dates from inputs.
import { $$ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";

export function msgBox(box, text, kind) {
  box.className = "form-msg" + (text ? " " + (kind || "bad") : "");
  setHtml(box, text ? html`${icon(kind === "ok" ? "circle-check" : "circle-exclamation")}<span>${text}</span>` : html``);
}
export function formMsg(form, text, kind) { msgBox(form.querySelector(".form-msg"), text, kind); }

// Runs one submission at a time per form (no double posting), keeping the input on refusal.
export function onSubmit(form, handler) {
  form.addEventListener("submit", async event => {
    event.preventDefault();
    if (form.dataset.busy) return;
    form.dataset.busy = "1";
    const buttons = $$("button[type=submit], button:not([type])", form);
    buttons.forEach(b => b.disabled = true);
    formMsg(form, "");
    try { await handler(); }
    finally { delete form.dataset.busy; buttons.forEach(b => b.disabled = false); }
  });
}

export async function busyButton(button, fn) {
  if (button.disabled) return;
  button.disabled = true;
  try { await fn(); } finally { button.disabled = false; }
}

// A message under one field, tied to its input for screen readers; empty text clears it.
export function fieldMsg(input, text) {
  const field = input.closest(".field") || input.parentElement;
  let box = field.querySelector(":scope > .field-msg");
  if (!box) {
    if (!text) { input.removeAttribute("aria-invalid"); return; }
    box = document.createElement("small");
    box.className = "field-msg";
    box.id = input.id + "-msg";
    field.append(box);
    input.setAttribute("aria-describedby", [input.getAttribute("aria-describedby"), box.id].filter(Boolean).join(" "));
  }
  box.textContent = text || "";
  box.hidden = !text;
  if (text) input.setAttribute("aria-invalid", "true"); else input.removeAttribute("aria-invalid");
}

// Clears every field message of a form.
export function clearFieldMsgs(form) {
  for (const box of $$(".field-msg", form)) { box.textContent = ""; box.hidden = true; }
  for (const input of $$("[aria-invalid]", form)) input.removeAttribute("aria-invalid");
}

export function todayText() {
  const d = new Date();
  return d.getFullYear() + "-" + String(d.getMonth() + 1).padStart(2, "0") + "-" + String(d.getDate()).padStart(2, "0");
}

// The usual end of a form: its one submit button and the message box under it.
export function submitBar(iconName, label) {
  return html`<div class="actions"><button type="submit" class="primary">${icon(iconName)}${label}</button></div>
          <div class="form-msg" role="alert"></div>`;
}

// The end of a form that adds a record or, while one is being edited, changes it: the submit
// button (ids <prefix>-submit, its words in a span the screen swaps), a hidden "Cancel edit"
// (<prefix>-cancel) and the message box.
export function editBar(prefix, label) {
  return html`<div class="actions">
            <button type="submit" class="primary" id="${prefix}-submit">${icon("check")}<span>${label}</span></button>
            <button type="button" class="secondary" id="${prefix}-cancel" hidden>Cancel edit</button>
          </div>
          <div class="form-msg" role="alert"></div>`;
}
