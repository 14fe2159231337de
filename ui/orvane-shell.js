// The office shell: who is using the page. It signs staff in and out, locks the page (on
// request, and after the set minutes without use), shows the signed-in user in the top bar, and
// answers for every screen what the user's role allows: sees(screen) for the navigation,
// can(flag) for actions. Controls marked data-needs="<flag>" are hidden for a user without
// that action flag.
//
// While Staff Access is off the owner's account is the current user and everything is allowed.
// With it on, this computer may read without signing in (the server's rule) but every change
// asks for a staff sign-in; a phone on the network must sign in for everything. The server
// stays the judge of every request: what the shell hides, the gate refuses anyway.
import { apiGet, apiPost, currentSessionToken, setSessionToken, whenSignInNeeded } from "/ui/lib/api.js";
import { html, icon, setHtml } from "/ui/lib/html.js";
import { signInDialog } from "/ui/lib/sign-in.js";
import { ACTION_FLAGS, isOwnerRole, userMay } from "/ui/lib/staff-roles.js";

// The ledger screens behind the role presets of the built-in roles.
const VIEW_PRESETS = {
  "__preset_frontdesk__": ["dashboard", "members", "receipts", "mpesa", "merry", "meetings", "money"],
  "__preset_finance__": ["dashboard", "members", "loans", "receipts", "mpesa", "money", "reports"],
  "0": ["dashboard"],
};
// Kept for this browser tab only, so a reload stays signed in; the server forgets every session
// when the program stops.
const TOKEN_KEY = "tandaro.staffSession";
const ACTIVITY = ["pointerdown", "keydown", "wheel", "touchstart"];

let config = null;   // the last staff configuration read from the server
let user = null;     // the signed-in staff member (or the owner while Staff Access is off)
let lockTimer = 0;
const sessionWatchers = [];

const enabled = () => Boolean(config?.enabled);
const roleOf = u => (config?.roles || []).find(r => String(r.id).toLowerCase() === String(u.roleId).toLowerCase());
const fullAccess = u => String(u.roleId).toLowerCase() === "admin" || isOwnerRole(roleOf(u));
// The user's own lists of screens when they have custom permissions, else their role's.
const grants = u => (u.useCustomPermissions ? u : roleOf(u)) || {};

// True when the current user may take actions of this kind (an action flag of the role).
export function can(flag) { return !enabled() || userMay(user, user && roleOf(user), flag); }

function allows(list, name) {
  const entries = Array.isArray(list) ? list : [];
  return entries.some(e => e === "*" || e === name || VIEW_PRESETS[e]?.includes(name));
}

// True when the current user's role allows the screen: office screens by their tab and action
// flag, ledger screens by the role's list of views. Before anyone signs in, this computer sees
// the ledger's screens, the program's version and the screens marked `beforeSignIn`.
export function sees(screen) {
  if (!enabled()) return true;
  if (!user) return screen.group !== "office" ? !screen.needs : screen.suiteTab === "about" || Boolean(screen.beforeSignIn);
  if (screen.needs && !can(screen.needs)) return false;
  if (fullAccess(user)) return true;
  const g = grants(user);
  if (screen.group !== "office") return allows(g.allowedViews, screen.id);
  return !screen.suiteTab || allows(g.allowedSuiteTabs, screen.suiteTab);
}

// The signed-in staff member, or null (Staff Access off, or nobody signed in).
export function staffUser() { return enabled() ? user : null; }

// fn() runs after every sign-in, sign-out and lock.
export function onSessionChange(fn) { sessionWatchers.push(fn); }

function keepToken(token) {
  setSessionToken(token);
  if (token) sessionStorage.setItem(TOKEN_KEY, token); else sessionStorage.removeItem(TOKEN_KEY);
}

// Reads the staff configuration for the current token; false when the server cannot be reached.
async function loadConfig() {
  const answer = await apiGet("/api/orvane/rbac/config");
  if (!answer.ok) return false;
  config = answer.data;
  user = config.currentUser || null;
  if (enabled() && !user && currentSessionToken()) keepToken("");
  return true;
}

function markFlags() {
  for (const [flag] of ACTION_FLAGS) document.documentElement.classList.toggle("lacks-" + flag, !can(flag));
}

function drawUserBar() {
  const slot = document.getElementById("user-slot");
  if (!enabled()) { setHtml(slot, html``); return; }
  if (!user) {
    setHtml(slot, html`<button type="button" class="secondary small" id="shell-sign-in">${icon("user")}Sign in</button>`);
    document.getElementById("shell-sign-in").addEventListener("click", () => askSignIn("", false));
    return;
  }
  const role = roleOf(user)?.name || user.roleId;
  setHtml(slot, html`<span class="who" id="shell-who" title="${role}">${icon("user")}<span><b>${user.name}</b><small>${role}</small></span></span>\
<button type="button" class="secondary small" id="shell-lock" aria-label="Lock: sign out ${user.name}">${icon("lock")}<span class="label-text">Lock</span></button>`);
  document.getElementById("shell-lock").addEventListener("click", () => lock());
}

function settle() {
  markFlags();
  drawUserBar();
  armAutoLock();
}

function announce() {
  settle();
  for (const fn of sessionWatchers) fn();
}

// Locks after "autoLockMinutes" without a key press, click or touch while someone is signed in.
function armAutoLock() {
  clearTimeout(lockTimer);
  lockTimer = 0;
  const minutes = Number(config?.autoLockMinutes) || 0;
  if (!enabled() || !user || minutes <= 0) return;
  lockTimer = setTimeout(() => lock(), minutes * 60000);
}
for (const kind of ACTIVITY) document.addEventListener(kind, () => { if (lockTimer) armAutoLock(); }, { capture: true, passive: true });

// Signs the user out on the server (which notes it in the audit log) and shows the sign-in
// screen over a hidden page until someone signs in again.
async function lock() {
  clearTimeout(lockTimer); lockTimer = 0;
  const token = currentSessionToken();
  keepToken("");
  user = null;
  document.body.classList.add("locked");
  if (token) await apiPost("/api/orvane/rbac/logout", { token });
  await loadConfig();
  announce();
  await askSignIn("", true);
}

let asking = null;
// Shows the sign-in screen (once, however many requests were refused meanwhile). `required`:
// the page stays hidden and the screen cannot be closed until someone signs in.
function askSignIn(reason, required) {
  if (asking) return asking;
  if (required) document.body.classList.add("locked");
  asking = signInDialog({ config, reason, required, signIn }).then(() => {
    asking = null;
    document.body.classList.remove("locked");
  });
  return asking;
}

// One sign-in attempt; resolves to the server's refusal text, or "" once signed in.
async function signIn(key, pin) {
  const answer = await apiPost("/api/orvane/rbac/login", { userId: key, pin });
  if (!answer.ok) return answer.error;
  keepToken(answer.data.token);
  config = answer.data.config;
  user = answer.data.user;
  announce();
  return "";
}

// Takes on a session the server handed out outside the sign-in screen (turning Staff Access on
// signs the owner in): the token is used from now on and the page follows the new user.
export async function useSession(token) {
  keepToken(token);
  if (await loadConfig()) announce();
}

// The phone menu opens right under the top bar, whose height grows with the user's row.
function trackTopbarHeight() {
  const bar = document.querySelector(".topbar");
  new ResizeObserver(() => document.documentElement.style.setProperty("--topbar-height", bar.offsetHeight + "px")).observe(bar);
}

// Resolves once the page may load the ledger: at once while Staff Access is off or someone is
// signed in; after a sign-in when one is required at start.
export async function startShell() {
  trackTopbarHeight();
  setSessionToken(sessionStorage.getItem(TOKEN_KEY) || "");
  whenSignInNeeded(reason => { if (config) askSignIn(reason, !user && remotePage()); });
  if (!await loadConfig()) { settle(); return; }
  settle();
  if (enabled() && !user && (config.requireLoginOnStart || remotePage())) await askSignIn("", true);
}

// A phone or another computer: the server lets it read nothing before a sign-in.
function remotePage() { return !["127.0.0.1", "localhost", "[::1]"].includes(location.hostname); }
