// Staff roles in words: the action flags with the names a treasurer reads, the screens a
// role opens, the check of what a staff user may do, and the role cards of the Staff screen.
import { html, icon } from "./html.js";

// The action flags in the order the ledger keeps them, each with its name on the page.
export const ACTION_FLAGS = [
  ["canCreate", "Create records"],
  ["canEdit", "Edit records"],
  ["canDelete", "Delete records"],
  ["canExport", "Export and download"],
  ["canPrint", "Print"],
  ["canViewFinancials", "See financial totals"],
  ["canManageSettings", "Change settings"],
  ["canManageUsers", "Manage staff"],
  ["canRecordExpenses", "Record expenses and transfers"],
];

// Ledger screens a role opens: "*" for all, or one of the shell's named groups of screens.
const VIEW_WORDS = {
  "*": "All ledger screens",
  "__preset_frontdesk__": "Front-desk screens",
  "__preset_finance__": "Finance screens",
  "0": "The dashboard only",
};
const TAB_WORDS = {
  "*": "All office screens",
  customers: "Customers",
  hardware: "Printers & devices",
  backups: "Backups",
  updates: "Updates",
  support: "Support",
  about: "About",
};

function listInWords(items, words, none) {
  const list = Array.isArray(items) ? items : [];
  return list.length ? list.map(item => words[item] || item).join(", ") : none;
}
export const viewsInWords = views => listInWords(views, VIEW_WORDS, "No ledger screens");
export const tabsInWords = tabs => listInWords(tabs, TAB_WORDS, "No office screens");

export const isOwnerRole = role => role?.fullAccess === true || String(role?.id).toLowerCase() === "admin";

// Built-in roles that hold a flag added after staff files were first written. A role stored
// before the flag existed allows what the built-in role allows, as the ledger reads it.
const LATER_FLAG_ROLES = { canRecordExpenses: ["admin", "manager", "accountant"] };

// Whether the role's own flags allow the action; a flag the stored role lacks reads as its
// built-in default (false for any flag not added later and for roles of the group's own).
export function roleAllows(role, flag) {
  const stored = role?.actions?.[flag];
  if (stored !== undefined) return stored === true;
  return Boolean(role?.actions) && (LATER_FLAG_ROLES[flag] || []).includes(String(role.id).toLowerCase());
}

// Whether the user may take actions of this kind, judged as the ledger judges it (the one place
// the page judges it; the shell asks here): an owner may do
// everything, a user with their own permissions has those, anyone else has their role's.
export function userMay(user, role, flag) {
  if (!user || user.active === false) return false;
  if (isOwnerRole(role) || String(user.roleId).toLowerCase() === "admin") return true;
  if (user.useCustomPermissions && user.actions) return user.actions[flag] === true;
  return roleAllows(role, flag);
}

function flagItem(role, [flag, label]) {
  const allowed = isOwnerRole(role) || roleAllows(role, flag);
  return html`<li class="${allowed ? "yes" : "no"}">${icon(allowed ? "check" : "xmark")}<span>${label}</span><span class="sr-only">${allowed ? ": allowed" : ": not allowed"}</span></li>`;
}

export function roleCard(role) {
  return html`<article class="st-role" aria-label="${role.name}">
    <h4>${role.name}</h4>
    <p class="hint">${role.description}</p>
    <dl><dt>Ledger screens</dt><dd>${viewsInWords(role.allowedViews)}</dd><dt>Office screens</dt><dd>${tabsInWords(role.allowedSuiteTabs)}</dd></dl>
    <ul class="st-flags">${ACTION_FLAGS.map(f => flagItem(role, f))}</ul>
  </article>`;
}
