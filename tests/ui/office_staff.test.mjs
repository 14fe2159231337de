// The Staff & roles screen as the group's owner uses it on this computer: adding staff with
// PINs, changing and suspending them, own permissions, the roles in words, the audit log, and
// turning Staff Access on, where the owner's missing PIN is the usual stumble.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { openLedger, openPage, go, apiPost, screenshot, artifactDir, PHONE } from "./support.mjs";

const OWNER_REFUSAL = "At least one active Owner / Administrator account must remain enabled.";
const NO_OWNER_PIN = "Set a 4-8 digit PIN on your Owner / Administrator account before turning on Staff Access.";
const NEEDS_ADMIN = "Administrator permission or Admin PIN is required to update users and roles.";

describe("staff and roles", () => {
  let session, page, url;
  const config = async (query = "") => (await fetch(new URL("api/orvane/rbac/config" + query, url))).json();
  const staffUser = async username => (await config()).users.find(u => u.username === username);
  const userForm = () => page.locator("#st-user-form");
  const accessForm = () => page.locator("#st-access-form");
  const row = name => page.locator("#st-user-table tbody tr", { hasText: name });

  async function fillUser({ name, username, role, pin }) {
    const form = userForm();
    if (name !== undefined) await form.getByLabel("Full name", { exact: true }).fill(name);
    if (username !== undefined) await form.getByLabel("Username (for signing in)").fill(username);
    if (role) await form.getByLabel("Role", { exact: true }).selectOption({ label: role });
    if (pin !== undefined) await form.getByLabel("PIN", { exact: true }).fill(pin);
  }
  async function edit(name) {
    await row(name).getByRole("button", { name: `Edit ${name}` }).click();
    await page.locator("#st-user-title", { hasText: `Edit ${name}` }).waitFor();
  }
  async function confirm() {
    await page.locator("#confirm-ok").click();
  }

  before(async () => {
    session = await openLedger();
    ({ page } = session);
    url = session.ledger.url;
    await go(page, "staff");
  });
  after(() => session?.close());

  it("adds a cashier with a PIN, lists them with the PIN set, and never shows the PIN", async () => {
    await fillUser({ name: "Akinyi Otieno", username: "akinyi", role: "Cashier / Front Desk", pin: "4821" });
    await userForm().getByRole("button", { name: "Add staff member" }).click();
    await userForm().locator(".form-msg", { hasText: "Added Akinyi Otieno." }).waitFor();
    const cells = await row("Akinyi Otieno").innerText();
    for (const text of ["akinyi", "Cashier / Front Desk", "PIN set", "Active", "Role's"]) assert.ok(cells.includes(text), `${text} in ${cells}`);
    assert.ok(!(await row("Admin / Owner").innerText()).includes("PIN set"), "the owner has no PIN yet");

    assert.equal(await userForm().getByLabel("PIN", { exact: true }).inputValue(), "", "the PIN field is cleared");
    assert.ok(!(await page.content()).includes("4821"), "the PIN is not in the page");
    const answer = await (await fetch(new URL("api/orvane/rbac/config", url))).text();
    assert.ok(!answer.includes("4821") && !answer.includes("pinHash"), "neither the PIN nor its hash is answered");
    const stored = await staffUser("akinyi");
    assert.deepEqual([stored.roleId, stored.hasPin, stored.active], ["cashier", true, true]);

    // The PIN works for signing in, and only that PIN.
    assert.equal((await apiPost(url, "api/orvane/rbac/login", { userId: "akinyi", pin: "4821" })).ok, true);
    assert.equal((await apiPost(url, "api/orvane/rbac/login", { userId: "akinyi", pin: "4822" })).error, "Incorrect PIN. Please try again.");
  });

  it("refuses a staff member the form cannot describe, at the field, saving nothing", async () => {
    const before = (await config()).users.length;
    const cases = [
      [{ name: "", username: "wafula", pin: "" }, "Full name", "Type the staff member's name."],
      [{ name: "Wafula", username: "", pin: "" }, "Username (for signing in)", "Type a username for signing in."],
      [{ name: "Wafula", username: "AKINYI", pin: "" }, "Username (for signing in)", "Akinyi Otieno already signs in as AKINYI. Choose another username."],
      [{ name: "Wafula", username: "wafula", pin: "12" }, "PIN", "A PIN is 4 to 8 digits (numbers only)."],
      [{ name: "Wafula", username: "wafula", pin: "12a4" }, "PIN", "A PIN is 4 to 8 digits (numbers only)."],
    ];
    for (const [input, label, message] of cases) {
      await fillUser(input);
      await userForm().getByRole("button", { name: "Add staff member" }).click();
      const field = userForm().getByLabel(label, { exact: true });
      assert.equal(await field.getAttribute("aria-invalid"), "true", `${label} marked for ${JSON.stringify(input)}`);
      assert.equal(await page.locator(`#${await field.getAttribute("id")}-msg`).innerText(), message);
    }
    assert.equal((await config()).users.length, before, "nothing was added");
    await fillUser({ name: "", username: "", pin: "" });
  });

  it("edits a staff member, gives them their own permissions, and keeps their PIN", async () => {
    await edit("Akinyi Otieno");
    await fillUser({ name: "Akinyi Wambui", role: "Accountant / Auditor" });
    await userForm().getByLabel("Give this person their own permissions instead of the role's").check();
    // The boxes start from the role's flags: an accountant exports but does not delete.
    const flags = userForm().locator("#st-u-flags");
    assert.equal(await flags.getByLabel("Export and download").isChecked(), true);
    assert.equal(await flags.getByLabel("Delete records").isChecked(), false);
    await flags.getByLabel("Delete records").check();
    await flags.getByLabel("Export and download").uncheck();
    await userForm().getByRole("button", { name: "Save changes" }).click();
    await userForm().locator(".form-msg", { hasText: "Saved the changes to Akinyi Wambui." }).waitFor();

    const cells = await row("Akinyi Wambui").innerText();
    assert.ok(cells.includes("Accountant / Auditor") && cells.includes("Own permissions") && cells.includes("PIN set"), cells);
    const stored = await staffUser("akinyi");
    assert.equal(stored.roleId, "accountant");
    assert.equal(stored.useCustomPermissions, true);
    assert.deepEqual([stored.actions.canDelete, stored.actions.canExport, stored.actions.canViewFinancials], [true, false, true]);
    assert.equal(stored.hasPin, true, "saving without a new PIN keeps the old one");
    assert.equal((await apiPost(url, "api/orvane/rbac/login", { userId: "akinyi", pin: "4821" })).ok, true);
  });

  it("suspends a staff member and re-activates them", async () => {
    await row("Akinyi Wambui").getByRole("button", { name: "Suspend Akinyi Wambui" }).click();
    await confirm();
    await userForm().locator(".form-msg", { hasText: "Akinyi Wambui is suspended." }).waitFor();
    assert.ok((await row("Akinyi Wambui").innerText()).includes("Suspended"));
    assert.equal((await staffUser("akinyi")).active, false);
    assert.equal((await apiPost(url, "api/orvane/rbac/login", { userId: "akinyi", pin: "4821" })).error,
      "This staff account is currently suspended. Contact your administrator.");

    await row("Akinyi Wambui").getByRole("button", { name: "Re-activate Akinyi Wambui" }).click();
    await userForm().locator(".form-msg", { hasText: "Akinyi Wambui is active again." }).waitFor();
    assert.equal((await staffUser("akinyi")).active, true);
  });

  it("keeps the last active owner: demoting or suspending them is refused with the ledger's reason", async () => {
    const attempts = [
      ["demote", async () => {
        await edit("Admin / Owner");
        await fillUser({ role: "Branch / Shift Manager" });
        await userForm().getByRole("button", { name: "Save changes" }).click();
      }],
      ["suspend", async () => {
        await userForm().getByRole("button", { name: "Cancel edit" }).click();
        await row("Admin / Owner").getByRole("button", { name: "Suspend Admin / Owner" }).click();
        await confirm();
      }],
    ];
    for (const [what, attempt] of attempts) {
      await attempt();
      await userForm().locator(".form-msg.bad", { hasText: OWNER_REFUSAL }).waitFor();
      const owner = await staffUser("admin");
      assert.deepEqual([owner.roleId, owner.active], ["admin", true], `${what} changed nothing`);
    }
    assert.ok((await row("Admin / Owner").innerText()).includes("Active"));
  });

  it("shows the roles with their screens and permissions in words", async () => {
    const cards = page.locator("#st-role-list .st-role");
    assert.deepEqual(await cards.locator("h4").allInnerTexts(),
      ["Owner / Administrator", "Branch / Shift Manager", "Cashier / Front Desk", "Accountant / Auditor", "Read-Only Viewer"]);
    const cashier = page.getByRole("article", { name: "Cashier / Front Desk" });
    const text = await cashier.innerText();
    for (const words of ["Counter operations, sales", "Front-desk screens", "Customers, Printers & devices"]) assert.ok(text.includes(words), `${words} in ${text}`);
    assert.deepEqual(await cashier.getByRole("listitem").allTextContents(), [
      "Create records: allowed", "Edit records: not allowed", "Delete records: not allowed", "Export and download: not allowed",
      "Print: allowed", "See financial totals: not allowed", "Change settings: not allowed", "Manage staff: not allowed",
      "Record expenses and transfers: not allowed"]);
    await page.locator("#st-roles").screenshot({ path: path.join(artifactDir, "staff-roles.png") });
  });

  it("lists the audit log newest first, and the search narrows it", async () => {
    const stored = (await config()).auditLog;
    const rows = page.locator("#st-audit-table tbody tr");
    const shown = await rows.evaluateAll(trs => trs.map(tr => [...tr.cells].map(td => td.innerText.replace(/\s+/g, " ").trim())));
    assert.deepEqual(shown, stored.map(e => [e.ts, e.actor, e.event]), "the ledger's order, newest first");
    assert.ok(stored.some(e => e.event === "Added staff member Akinyi Otieno (Cashier / Front Desk)" && e.actor === "Admin"));
    assert.equal(stored[0].event, "Re-activated staff member Akinyi Wambui");

    await page.getByLabel("Search the audit log").fill("failed pin");
    await page.waitForFunction(() => document.querySelectorAll("#st-audit-table tbody tr").length === 1);
    assert.deepEqual(await rows.locator("td").allInnerTexts().then(t => t.slice(1)), ["Akinyi Otieno", "Failed PIN sign-in attempt blocked"]);
    const wambui = stored.filter(e => (e.actor + " " + e.event).toLowerCase().includes("wambui")).length;
    assert.ok(wambui > 1 && wambui < stored.length);
    await page.getByLabel("Search the audit log").fill("wambui");
    await page.waitForFunction(n => document.querySelectorAll("#st-audit-table tbody tr").length === n, wambui);
    await page.getByLabel("Search the audit log").fill("");
    await page.waitForFunction(n => document.querySelectorAll("#st-audit-table tbody tr").length === n, stored.length);
  });

  it("fits a phone: no sideways scroll, touch targets of 44 px, users and the log as cards", async () => {
    await screenshot(page, "staff-desktop");
    const phone = await openPage(session.browser, url, PHONE);
    try {
      await go(phone, "staff");
      await phone.locator("#st-user-table tbody tr", { hasText: "Akinyi Wambui" }).waitFor();
      const layout = await phone.evaluate(() => ({
        sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        small: [...document.querySelectorAll("#screen-staff :is(button, input, select, .st-check)")]
          .filter(el => el.getClientRects().length && el.getBoundingClientRect().height < 44 && el.type !== "checkbox")
          .map(el => el.id || el.textContent.trim()),
        tableHeads: [...document.querySelectorAll("#screen-staff thead")].filter(h => h.getClientRects().length).length,
      }));
      assert.deepEqual(layout, { sideways: 0, small: [], tableHeads: 0 });
      await screenshot(phone, "staff-phone");
      assert.deepEqual(phone.scriptErrors, []);
    } finally { await phone.context().close(); }
  });

  it("explains the owner's missing PIN before Staff Access is turned on, and refuses it without one", async () => {
    const warning = page.locator("#st-pin-warning");
    assert.equal(await warning.isVisible(), true, "said before anyone tries");
    assert.match(await warning.innerText(), /No active Owner \/ Administrator has a PIN yet/);
    assert.match(await page.locator("#st-enabled-help").innerText(), /an active Owner \/ Administrator needs a 4–8 digit PIN/);

    await accessForm().getByLabel("Staff Access is on").check();
    await accessForm().getByRole("button", { name: "Save Staff Access" }).click();
    await accessForm().locator(".form-msg.bad", { hasText: NO_OWNER_PIN }).waitFor();
    assert.equal(await accessForm().getByLabel("Staff Access is on").isChecked(), true, "the choice is kept");
    assert.equal((await config()).enabled, false);
    assert.equal(await page.locator("#st-state").innerText(), "Off");
  });

  it("turns Staff Access on once the owner has a PIN, and the page takes on the owner's session", async () => {
    await edit("Admin / Owner");
    await fillUser({ pin: "908070" });
    await userForm().getByRole("button", { name: "Save changes" }).click();
    await userForm().locator(".form-msg.ok").waitFor();
    assert.equal(await page.locator("#st-pin-warning").isVisible(), false, "the warning goes once the owner has a PIN");

    await accessForm().getByLabel("Staff Access is on").check();
    await accessForm().getByLabel("Lock after this many minutes without use").fill("15");
    await accessForm().getByRole("button", { name: "Save Staff Access" }).click();
    await accessForm().locator(".form-msg.ok", { hasText: "Staff Access is on. You are signed in as Admin / Owner." }).waitFor();
    assert.equal(await page.locator("#st-state").innerText(), "On");
    assert.equal(await accessForm().getByLabel("Staff Access is on").isChecked(), true);

    const stored = await config();
    assert.deepEqual([stored.enabled, stored.requireLoginOnStart, stored.autoLockMinutes], [true, false, 15]);
    // The page carries on as the signed-in owner: named in the top bar, with the lock beside.
    await page.locator("#shell-who", { hasText: "Admin / Owner" }).waitFor();
    assert.equal(await page.locator("#shell-lock").isVisible(), true);
    const token = await page.evaluate(() => sessionStorage.getItem("tandaro.staffSession"));
    assert.equal((await config("?_orv_tok=" + token)).currentUser.id, "usr-admin", "the session is the owner's");

    // The page still reads the ledger, and its requests carry the session in a header, never in
    // an address, where the browser's history and any log would keep it.
    const requests = [];
    const record = request => requests.push({ url: request.url(), session: request.headers()["x-tandaro-session"] });
    page.on("request", record);
    await go(page, "members");
    await go(page, "staff");
    await row("Akinyi Wambui").waitFor();
    page.off("request", record);
    const apiRequests = requests.filter(r => new URL(r.url).pathname.startsWith("/api/"));
    assert.ok(apiRequests.length > 0, "the screens asked the ledger");
    for (const r of requests) assert.ok(!r.url.includes(token) && !/_orv_tok/i.test(r.url), `no session in ${r.url}`);
    for (const r of apiRequests) assert.equal(r.session, token, `the session header on ${r.url}`);
    assert.equal(await page.locator("#st-state").innerText(), "On");
    assert.deepEqual(page.scriptErrors, []);
  });

  it("with Staff Access on and nobody signed in, asks for an administrator's PIN to save staff", async () => {
    const other = await openPage(session.browser, url);
    try {
      await go(other, "staff");
      const form = other.locator("#st-user-form");
      await form.getByLabel("Full name", { exact: true }).fill("Baraka Mwangi");
      await form.getByLabel("Username (for signing in)").fill("baraka");
      await form.getByRole("button", { name: "Add staff member" }).click();
      await form.locator(".form-msg.bad", { hasText: NEEDS_ADMIN }).waitFor();
      assert.equal(await staffUser("baraka"), undefined);

      await form.getByLabel("Administrator PIN").fill("908070");
      await form.getByRole("button", { name: "Add staff member" }).click();
      await form.locator(".form-msg.ok", { hasText: "Added Baraka Mwangi." }).waitFor();
      const log = (await config()).auditLog;
      assert.deepEqual([log[0].actor, log[0].event], ["Admin / Owner", "Added staff member Baraka Mwangi (Cashier / Front Desk)"]);
    } finally { await other.context().close(); }
  });
});
