// Starts the page: registers the screens, builds the navigation and one section per screen,
// loads the ledger's state and routes between screens by the address's #hash
// ("#reports/member/12" opens Reports with the arguments ["member", "12"]).
import { $, $$ } from "./lib/dom.js";
import { html, icon, setHtml } from "./lib/html.js";
import { applyBranding } from "./lib/brand.js";
import { refresh, state, watchState, word } from "./lib/store.js";
import dashboard from "./screens/dashboard.js";
import members from "./screens/members.js";
import loans from "./screens/loans.js";
import receipts from "./screens/receipts.js";
import mpesa from "./screens/mpesa.js";
import merry from "./screens/merry.js";
import meetings from "./screens/meetings.js";
import money from "./screens/money.js";
import reports from "./screens/reports.js";
import settings from "./screens/settings.js";
import staff from "./screens/staff.js";
import backups from "./screens/backups.js";
import messages from "./screens/messages.js";
import devices from "./screens/devices.js";
import records from "./screens/records.js";
import sync from "./screens/sync.js";
import about from "./screens/about.js";
import support from "./screens/support.js";
import { sees, startShell, onSessionChange } from "/orvane-shell.js";
import "./lib/error-report.js";
import { startNotificationCentre } from "./lib/notification-centre.js";

// Navigation order. A screen is { id, title, icon, word?, navBadge?, group?, suiteTab?, needs?,
// beforeSignIn?, markup(), init?(root), render(state), route?(args) }: `word` lets the title
// follow the group's own words, `navBadge` is markup placed after the title in the navigation.
// The office screens (group "office") run the program itself: who may see one is decided by the
// shell from its `suiteTab`, `needs` (an action flag) and `beforeSignIn`; they read their own
// endpoints in route(), which runs each time the screen is opened.
const SCREENS = [dashboard, members, loans, receipts, mpesa, merry, meetings, money, reports, settings,
  staff, backups, messages, devices, records, sync, about, support];
const byId = new Map(SCREENS.map(s => [s.id, s]));
let current = SCREENS[0];

function navItem(s, i) {
  const title = s.word ? html`<span data-word="${s.word}">${s.title}</span>` : s.title;
  const heading = s.group === "office" && SCREENS[i - 1]?.group !== "office" ? html`<li class="nav-group" aria-hidden="true">Office</li>` : "";
  return html`${heading}<li><a href="#${s.id}" data-screen="${s.id}">${icon(s.icon)}${title}${s.navBadge ? html` ${s.navBadge}` : ""}</a></li>`;
}

function buildScreens() {
  setHtml($("#nav-list"), html`${SCREENS.map(navItem)}`);
  const main = $("#main");
  for (const s of SCREENS) {
    const section = document.createElement("section");
    section.className = "screen";
    section.id = "screen-" + s.id;
    section.hidden = true;
    section.setAttribute("aria-labelledby", "h-" + s.id);
    setHtml(section, s.markup());
    main.append(section);
  }
  for (const s of SCREENS) s.init?.($("#screen-" + s.id));
}

// A screen's render may return a promise: its register fetching the page on show.
function renderCurrent() { return state ? current.render(state) : undefined; }

// Each screen has its own title, so tabs, history and bookmarks tell the screens apart.
function showTitle() {
  const group = state && state.settings.groupName;
  document.title = [current.word ? word(current.word) : current.title, group, "Tandaro"].filter(Boolean).join(" \u00b7 ");
}

// Screens the signed-in user's role does not allow leave the navigation, and their addresses
// open the first screen that is allowed.
function showAllowed() {
  for (const s of SCREENS) $(`nav.side a[data-screen="${s.id}"]`).parentElement.hidden = !sees(s);
  $("nav.side .nav-group").hidden = !SCREENS.some(s => s.group === "office" && sees(s));
}

function route(focus) {
  const parts = location.hash.replace(/^#/, "").split("/");
  const asked = byId.get(parts[0]);
  current = asked && sees(asked) ? asked : SCREENS.find(sees) || SCREENS[0];
  for (const s of SCREENS) $("#screen-" + s.id).hidden = s !== current;
  for (const a of $$("nav.side a")) { if (a.dataset.screen === current.id) a.setAttribute("aria-current", "page"); else a.removeAttribute("aria-current"); }
  renderCurrent();
  showTitle();
  if (state && current.route) current.route(parts.slice(1));
  const link = $(`nav.side a[data-screen="${current.id}"]`);
  if (link) link.scrollIntoView({ block: "nearest", inline: "nearest" });
  if (focus) { $("#h-" + current.id).focus({ preventScroll: true }); window.scrollTo(0, 0); }
}

// The phone menu: opened from the top bar, closed when a screen is chosen or on Escape.
function openMenu(open) {
  $("#nav-side").classList.toggle("open", open);
  $("#menu-toggle").setAttribute("aria-expanded", String(open));
}
$("#menu-toggle").addEventListener("click", () => openMenu(!$("#nav-side").classList.contains("open")));
$("#nav-side").addEventListener("click", e => { if (e.target.closest("a")) openMenu(false); });
document.addEventListener("keydown", e => { if (e.key === "Escape" && $("#nav-side").classList.contains("open")) { openMenu(false); $("#menu-toggle").focus(); } });

watchState({
  loaded(loaded) { $("#banner").hidden = true; applyBranding(loaded); showTitle(); return renderCurrent(); },
  failed(message) { $("#banner-text").textContent = message; $("#banner").hidden = false; },
});

buildScreens();
window.addEventListener("hashchange", () => route(true));
$("#banner-retry").addEventListener("click", () => refresh());
// Another user signing in may see other screens; the ledger is read again in their name.
onSessionChange(() => { showAllowed(); route(false); refresh().then(ok => { if (ok) route(false); }); });
startShell().then(() => {
  startNotificationCentre();
  showAllowed();
  route(false);
  // Route again once the state is there, so "#reports/member/12" can open that passbook.
  refresh().then(ok => { if (ok) route(false); });
});
