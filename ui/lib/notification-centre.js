// The notification centre: a bell in the top bar with the number of unread notifications, and
// a panel listing the program's notifications (finished backups, restores, notices), newest
// first. The program keeps the list but no read marks, so what this computer has seen is kept
// here: the newest notification seen when the panel was last opened.
import { $ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { apiGet } from "./api.js";
import { stamp } from "./table.js";
import { onSessionChange } from "/orvane-shell.js";

const SEEN_KEY = "tandaro.notificationsSeen";
const POLL_MS = 60000;
let list = [];

const keyOf = n => [n.createdAt, n.title, n.body].join("\u0001");

// Notifications newer than the one last seen; all of them when that one has left the list.
function unread() {
  const seen = localStorage.getItem(SEEN_KEY);
  const at = list.findIndex(n => keyOf(n) === seen);
  return at < 0 ? list.length : at;
}

function drawCount() {
  const count = unread();
  const badge = $("#notify-count");
  badge.textContent = String(count);
  badge.hidden = count === 0;
  $("#notify-bell").setAttribute("aria-label", count ? `Notifications, ${count} unread` : "Notifications");
}

function drawPanel() {
  const fresh = unread();
  setHtml($("#notify-list"), list.length
    ? html`${list.map((n, i) => html`<li class="${i < fresh ? "unread" : ""}"><b>${n.title}</b><span>${n.body}</span><small>${stamp(n.createdAt)}</small></li>`)}`
    : html`<li class="none">No notifications yet.</li>`);
}

async function load() {
  const answer = await apiGet("/api/orvane/info");
  if (!answer.ok) return;
  list = Array.isArray(answer.data.notifications) ? answer.data.notifications : [];
  drawCount();
  if (!$("#notify-panel").hidden) drawPanel();
}

// Opening the panel shows which ones are new, and from then on counts them as read.
function toggle(open) {
  $("#notify-panel").hidden = !open;
  $("#notify-bell").setAttribute("aria-expanded", String(open));
  if (!open) return;
  drawPanel();
  if (list.length) localStorage.setItem(SEEN_KEY, keyOf(list[0]));
  drawCount();
}

export function startNotificationCentre() {
  setHtml($("#notify-slot"), html`<button type="button" class="secondary notify-bell" id="notify-bell" aria-expanded="false" aria-controls="notify-panel" aria-label="Notifications">\
${icon("bell")}<span class="count" id="notify-count" hidden></span></button>\
<div class="notify-panel" id="notify-panel" role="region" aria-label="Notifications" hidden><h3>Notifications</h3><ul id="notify-list"></ul></div>`);
  $("#notify-bell").addEventListener("click", () => toggle($("#notify-panel").hidden));
  document.addEventListener("keydown", e => { if (e.key === "Escape" && !$("#notify-panel").hidden) { toggle(false); $("#notify-bell").focus(); } });
  document.addEventListener("click", e => { if (!e.target.closest("#notify-slot") && !$("#notify-panel").hidden) toggle(false); });
  onSessionChange(load);
  setInterval(() => { if (!document.hidden) load(); }, POLL_MS);
  load();
}
