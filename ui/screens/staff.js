// Staff & roles: the Staff Access switch, the staff users with their roles, PINs and own
// permissions, what each role may do, and the audit log of sign-ins and staff changes.
// The ledger keeps the whole staff configuration as one document, so every change here sends
// it back whole: the switches, the roles and every user (a user's "pin" only when a new one is
// typed; the ledger keeps the stored one otherwise and never sends it back).
import { $, $$ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { apiGet, apiPost, currentSessionToken } from "../lib/api.js";
import { formMsg, fieldMsg, clearFieldMsgs, msgBox, onSubmit, submitBar, editBar } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialog.js";
import { DataTable, searchField, stamp } from "../lib/table.js";
import { ACTION_FLAGS, isOwnerRole, roleAllows, roleCard } from "../lib/staff-roles.js";
import { can, useSession } from "/orvane-shell.js";

const PIN_FORMAT = /^\d{4,8}$/;
const MAX_LOCK_MINUTES = 1440;
const NEW_PIN_HELP = "4 to 8 digits; leave empty for no PIN.";
// A new staff member starts as a cashier, never as an owner by accident.
const DEFAULT_ROLE = "cashier";

const sameText = (a, b) => String(a ?? "").toLowerCase() === String(b ?? "").toLowerCase();
const isOwner = user => user.active !== false && sameText(user.roleId, "admin");

// The local time as the ledger writes it, "yyyy-mm-dd hh:nn:ss".
function nowText() {
  const d = new Date(), two = n => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// Shown in each form while Staff Access is on and the person at the page may not manage staff.
function adminPinField(id) {
  return html`<div class="field st-admin-pin" hidden><label for="${id}">Administrator PIN</label><input id="${id}" name="adminPin" type="password" inputmode="numeric" autocomplete="off" maxlength="8" aria-describedby="${id}-help"><small id="${id}-help">You are not signed in as someone who may manage staff: an Owner / Administrator types their PIN to save this.</small></div>`;
}

function check(id, name, label, help = "") {
  return html`<label class="st-check" for="${id}"><input type="checkbox" id="${id}" name="${name}"><span>${label}${help ? html`<small>${help}</small>` : ""}</span></label>`;
}

export default {
  id: "staff",
  title: "Staff & roles",
  icon: "user-shield",
  group: "office",
  needs: "canManageUsers",
  // Before anyone signs in, this computer sees the staff and the audit log (as the server lets
  // it); a change then needs an administrator's PIN.
  beforeSignIn: true,
  config: null,
  editing: null,
  users: null,
  audit: null,
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-staff" tabindex="-1">Staff &amp; roles</h2><p>Who may use the ledger, with which PIN, and what each person may do.</p></div>
      <div class="form-msg" role="alert" id="st-load-msg"></div>
      <div class="card">
        <h3>${icon("lock")}<span>Staff Access</span><span class="tag" id="st-state"></span></h3>
        <form id="st-access-form" novalidate>
          <div class="st-switch">
            ${check("st-enabled", "enabled", "Staff Access is on")}
            <p class="hint" id="st-enabled-help">When it is on, every change needs a staff member signed in with their PIN, and phones and other computers must sign in to see anything. Before you turn it on, an active Owner / Administrator needs a 4–8 digit PIN: set it in the staff form below.</p>
            <p class="st-warning" id="st-pin-warning" hidden>${icon("triangle-exclamation")}<span>No active Owner / Administrator has a PIN yet, so Staff Access cannot be turned on. Edit the owner below and give them a 4–8 digit PIN first.</span></p>
          </div>
          ${check("st-login-start", "requireLoginOnStart", "Ask for a PIN when the program starts")}
          <div class="fields">
            <div class="field"><label for="st-lock">Lock after this many minutes without use</label><input id="st-lock" name="autoLockMinutes" inputmode="numeric" autocomplete="off"><small>0 = never lock.</small></div>
            ${adminPinField("st-access-pin")}
          </div>
          ${submitBar("check", "Save Staff Access")}
        </form>
      </div>
      <div class="card">
        <h3>${icon("user-plus")}<span id="st-user-title">Add a staff member</span></h3>
        <form id="st-user-form" novalidate>
          <div class="fields">
            <div class="field"><label for="st-u-name">Full name</label><input id="st-u-name" name="name" autocomplete="off"></div>
            <div class="field"><label for="st-u-username">Username (for signing in)</label><input id="st-u-username" name="username" autocomplete="off" autocapitalize="none" spellcheck="false"></div>
            <div class="field"><label for="st-u-role">Role</label><select id="st-u-role" name="roleId"></select></div>
            <div class="field"><label for="st-u-pin">PIN</label><input id="st-u-pin" name="pin" type="password" inputmode="numeric" autocomplete="new-password" maxlength="8" aria-describedby="st-u-pin-help"><small id="st-u-pin-help">${NEW_PIN_HELP}</small></div>
            ${adminPinField("st-user-pin")}
          </div>
          ${check("st-u-custom", "useCustomPermissions", "Give this person their own permissions instead of the role's")}
          <fieldset id="st-u-flags" hidden>
            <legend>What this person may do</legend>
            <p class="hint" id="st-u-owner-hint" hidden>An Owner / Administrator may always do everything; these choices apply only if the role changes.</p>
            <div class="st-flag-grid">${ACTION_FLAGS.map(([flag, label]) => check("st-u-flag-" + flag, flag, label))}</div>
          </fieldset>
          ${editBar("st-user", "Add staff member")}
        </form>
      </div>
      <div class="card">
        <h3>${icon("users")}<span>Staff users</span><span class="tag" id="st-user-count"></span></h3>
        <div id="st-user-table"></div>
      </div>
      <div class="card" id="st-roles">
        <h3>${icon("user-shield")}<span>Roles</span></h3>
        <p class="hint">What each role may do and which screens it opens. The roles themselves are fixed; to give one person more or less than their role, give them their own permissions in the staff form.</p>
        <div class="st-roles" id="st-role-list"></div>
      </div>
      <div class="card">
        <h3>${icon("clock-rotate-left")}<span>Audit log</span></h3>
        <p class="hint">Sign-ins, sign-outs, refused PINs and changes to staff, newest first (the latest 100).</p>
        <div class="toolbar">${searchField("st-audit-search", "Search the audit log", "Person or event")}</div>
        <div id="st-audit-table"></div>
      </div>`;
  },
  init() {
    this.users = new DataTable($("#st-user-table"), {
      caption: "Staff users", empty: "No staff users.", columns: [
        { key: "name", label: "Name", html: u => html`<strong>${u.name}</strong>` },
        { key: "username", label: "Username" },
        { key: "roleName", label: "Role", wrap: true },
        { key: "hasPin", label: "PIN", html: u => u.hasPin ? html`<span class="tag ok">PIN set</span>` : html`<span class="tag muted">No PIN</span>` },
        { key: "active", label: "Status", html: u => u.active === false ? html`<span class="tag bad">Suspended</span>` : html`<span class="tag ok">Active</span>` },
        { key: "useCustomPermissions", label: "Permissions", html: u => u.useCustomPermissions ? html`<span class="tag brand">Own permissions</span>` : "Role's" },
        { key: "actions", label: "", sortable: false, html: u => this.userButtons(u) },
      ],
    });
    this.audit = new DataTable($("#st-audit-table"), {
      pageSize: 25, caption: "Audit log", empty: "Nothing recorded yet.", columns: [
        { key: "ts", label: "When", nowrap: true, html: e => stamp(e.ts) },
        { key: "actor", label: "Who" },
        { key: "event", label: "What happened", wrap: true },
      ],
    });
    this.audit.bindSearch($("#st-audit-search"));
    $("#st-user-table").addEventListener("click", e => {
      const edit = e.target.closest("[data-edit]"), toggle = e.target.closest("[data-toggle]");
      if (edit) this.startEdit(edit.dataset.edit);
      if (toggle) this.toggleActive(toggle.dataset.toggle);
    });
    const userForm = $("#st-user-form");
    $("#st-u-custom").addEventListener("change", () => this.showFlags(true));
    $("#st-u-role").addEventListener("change", () => this.showFlags(false));
    $("#st-user-cancel").addEventListener("click", () => this.stopEdit());
    onSubmit(userForm, () => this.saveUser(userForm));
    const accessForm = $("#st-access-form");
    onSubmit(accessForm, () => this.saveAccess(accessForm));
  },
  async route() {
    const answer = await apiGet("/api/orvane/rbac/config");
    msgBox($("#st-load-msg"), answer.ok ? "" : answer.error);
    if (answer.ok) this.show(answer.data);
  },
  render() {},

  role(id) { return this.config.roles.find(r => sameText(r.id, id)); },
  user(id) { return this.config.users.find(u => u.id === id); },
  userButtons(u) {
    const label = u.active === false ? "Re-activate" : "Suspend";
    return html`<span class="st-row-actions"><button type="button" class="secondary small" data-edit="${u.id}" aria-label="Edit ${u.name}">${icon("pen")}Edit</button>\
<button type="button" class="secondary small" data-toggle="${u.id}" aria-label="${label} ${u.name}">${icon(u.active === false ? "user-check" : "user-slash")}${label}</button></span>`;
  },
  // Draws the configuration the ledger answered with.
  show(config) {
    this.config = config;
    const f = $("#st-access-form").elements;
    f.enabled.checked = config.enabled;
    f.requireLoginOnStart.checked = config.requireLoginOnStart;
    f.autoLockMinutes.value = config.autoLockMinutes;
    const state = $("#st-state");
    state.textContent = config.enabled ? "On" : "Off";
    state.className = "tag " + (config.enabled ? "ok" : "muted");
    $("#st-pin-warning").hidden = config.users.some(u => isOwner(u) && u.hasPin);
    // Without the right to manage staff, a save needs an administrator's PIN.
    for (const field of $$(".st-admin-pin")) field.hidden = can("canManageUsers");

    const select = $("#st-u-role"), chosen = select.value;
    setHtml(select, html`${config.roles.map(r => html`<option value="${r.id}">${r.name}</option>`)}`);
    select.value = this.role(chosen)?.id || this.role(DEFAULT_ROLE)?.id || config.roles[0]?.id || "";
    if (this.editing && !this.user(this.editing)) this.stopEdit();
    this.showFlags(false);

    $("#st-user-count").textContent = String(config.users.length);
    this.users.setRows(config.users.map(u => ({ ...u, roleName: this.role(u.roleId)?.name || u.roleId })));
    setHtml($("#st-role-list"), html`${config.roles.map(roleCard)}`);
    this.audit.filterText = $("#st-audit-search").value;
    this.audit.setRows(config.auditLog.map(e => ({ ...e, _key: (e.actor + " " + e.event).toLowerCase() })));
  },

  // Sends the whole configuration with `change` applied; true when the ledger saved it. A save
  // that turns Staff Access on signs the owner in: the page takes on the session it hands out.
  async save(form, change, auditNote) {
    const c = this.config;
    const body = { token: currentSessionToken(), enabled: c.enabled, requireLoginOnStart: c.requireLoginOnStart, autoLockMinutes: c.autoLockMinutes, roles: c.roles, users: c.users, auditNote, ...change };
    const adminPin = form.elements.adminPin;
    if (adminPin.value.trim()) body.adminPin = adminPin.value.trim();
    const answer = await apiPost("/api/orvane/rbac/save", body);
    if (!answer.ok) { formMsg(form, answer.error); return false; }
    adminPin.value = "";
    if (!c.enabled && answer.data.enabled && answer.data.token) await useSession(answer.data.token);
    this.show(answer.data);
    return true;
  },

  async saveAccess(form) {
    const f = form.elements;
    clearFieldMsgs(form);
    const minutes = f.autoLockMinutes.value.trim() === "" ? 0 : Number(f.autoLockMinutes.value.trim());
    if (!Number.isInteger(minutes) || minutes < 0 || minutes > MAX_LOCK_MINUTES) {
      fieldMsg(f.autoLockMinutes, `Type whole minutes from 0 to ${MAX_LOCK_MINUTES} (0 = never lock).`);
      f.autoLockMinutes.focus();
      return;
    }
    const wasOn = this.config.enabled, on = f.enabled.checked;
    if (wasOn && !on && !await confirmDialog("Turn Staff Access off?", "Anyone at this computer will be able to change everything without a PIN, and phones and other computers on the network will be refused.", "Turn it off")) return;
    const note = on === wasOn ? "Changed the Staff Access settings" : on ? "Turned Staff Access on" : "Turned Staff Access off";
    if (!await this.save(form, { enabled: on, requireLoginOnStart: f.requireLoginOnStart.checked, autoLockMinutes: minutes }, note)) return;
    const me = this.config.currentUser?.name;
    const done = on === wasOn ? "Staff Access settings saved." : on ? `Staff Access is on.${me ? ` You are signed in as ${me}.` : ""}` : "Staff Access is off.";
    formMsg(form, done, "ok");
  },

  // The user as the form describes it, or null (with the reason at its field) when refused.
  readUser(form) {
    const f = form.elements;
    clearFieldMsgs(form);
    const name = f.name.value.trim(), username = f.username.value.trim(), pin = f.pin.value.trim();
    const taken = this.config.users.find(u => u.id !== this.editing && (sameText(u.username, username) || sameText(u.id, username)));
    const refusals = [
      [f.name, !name && "Type the staff member's name."],
      [f.username, !username ? "Type a username for signing in." : taken && `${taken.name} already signs in as ${username}. Choose another username.`],
      [f.pin, pin && !PIN_FORMAT.test(pin) && "A PIN is 4 to 8 digits (numbers only)."],
    ].filter(([, text]) => text);
    for (const [input, text] of refusals) fieldMsg(input, text);
    if (refusals.length) { refusals[0][0].focus(); return null; }

    const role = this.role(f.roleId.value);
    const custom = f.useCustomPermissions.checked;
    const actions = Object.fromEntries(ACTION_FLAGS.map(([flag]) => [flag, custom ? f[flag].checked : roleAllows(role, flag)]));
    const previous = this.editing ? this.user(this.editing) : { active: true, createdAt: nowText() };
    const user = { ...previous, name, username, roleId: role.id, useCustomPermissions: custom, allowedViews: [...(role.allowedViews || [])], allowedSuiteTabs: [...(role.allowedSuiteTabs || [])], actions };
    if (pin) user.pin = pin;
    return user;
  },

  async saveUser(form) {
    const user = this.readUser(form);
    if (!user) return;
    const editing = this.editing;
    const users = editing ? this.config.users.map(u => u.id === editing ? user : u) : [...this.config.users, user];
    const note = editing ? `Changed staff member ${user.name}` : `Added staff member ${user.name} (${this.role(user.roleId).name})`;
    if (!await this.save(form, { users }, note)) return;
    this.stopEdit();
    formMsg(form, editing ? `Saved the changes to ${user.name}.` : `Added ${user.name}.`, "ok");
  },

  async toggleActive(id) {
    const user = this.user(id), form = $("#st-user-form");
    if (!user) return;
    const suspend = user.active !== false;
    if (suspend && !await confirmDialog(`Suspend ${user.name}?`, `${user.name} will not be able to sign in until re-activated, and anyone signed in as ${user.name} is signed out.`, "Suspend")) return;
    formMsg(form, "");
    const users = this.config.users.map(u => u.id === id ? { ...u, active: !suspend } : u);
    const saved = await this.save(form, { users }, `${suspend ? "Suspended" : "Re-activated"} staff member ${user.name}`);
    if (saved) formMsg(form, `${user.name} is ${suspend ? "suspended" : "active again"}.`, "ok");
    form.querySelector(".form-msg").scrollIntoView({ block: "nearest" });
  },

  // The flag boxes follow the role until the person gets their own permissions; `fromRole`
  // fills them from the chosen role (as the starting point for own permissions).
  showFlags(fromRole) {
    const form = $("#st-user-form"), f = form.elements, role = this.role(f.roleId.value);
    $("#st-u-flags").hidden = !f.useCustomPermissions.checked;
    $("#st-u-owner-hint").hidden = !isOwnerRole(role);
    if (fromRole && role) for (const [flag] of ACTION_FLAGS) f[flag].checked = roleAllows(role, flag);
  },

  startEdit(id) {
    const user = this.user(id), form = $("#st-user-form"), f = form.elements;
    if (!user) return;
    this.editing = id;
    clearFieldMsgs(form);
    f.name.value = user.name || ""; f.username.value = user.username || ""; f.pin.value = "";
    f.roleId.value = this.role(user.roleId)?.id || "";
    f.useCustomPermissions.checked = user.useCustomPermissions === true;
    for (const [flag] of ACTION_FLAGS) f[flag].checked = user.actions?.[flag] === true;
    this.showFlags(false);
    this.labelForm(user);
    form.scrollIntoView({ block: "start" });
    f.name.focus();
  },

  stopEdit() {
    const form = $("#st-user-form");
    this.editing = null;
    form.reset();
    clearFieldMsgs(form);
    form.elements.roleId.value = this.role(DEFAULT_ROLE)?.id || form.elements.roleId.value;
    this.showFlags(false);
    this.labelForm(null);
  },

  // The form's words for adding someone (user null) or changing the given user.
  labelForm(user) {
    $("#st-u-pin-help").textContent = user?.hasPin ? "Leave empty to keep the current PIN, or type a new one of 4 to 8 digits." : NEW_PIN_HELP;
    $("#st-user-title").textContent = user ? `Edit ${user.name}` : "Add a staff member";
    $("#st-user-submit span").textContent = user ? "Save changes" : "Add staff member";
    $("#st-user-cancel").hidden = !user;
    formMsg($("#st-user-form"), "");
  },
};
