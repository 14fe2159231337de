// Staff sign-in as the officials meet it: reading on this computer without signing in, the
// sign-in screen with its PIN pad, what each role sees and may do (a cashier on a phone posts
// receipts, a viewer only reads the totals, the owner has everything), the lock, the wait after
// too many wrong PINs, and a page that asks for a sign-in at start and locks itself when left.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, launchBrowser, startLedger, go, pickMember, registerMembers, apiPost, screenshot, DESKTOP, PHONE } from "./support.mjs";

const YEAR = new Date().getFullYear();
const STAFF = [
  { id: "usr-admin", name: "Admin / Owner", username: "admin", roleId: "admin", pin: "1234", active: true },
  { name: "Cathy Wanjiru", username: "cathy", roleId: "cashier", pin: "2468" },
  { name: "Victor Otieno", username: "victor", roleId: "viewer", pin: "1357" },
  { name: "Moses Kiptoo", username: "moses", roleId: "accountant", pin: "8642" },
];
const LEDGER_SCREENS = ["Dashboard", "Chama Members", "Loans", "Receipts", "M-Pesa", "Merry-go-round", "Meetings", "Money", "Reports", "Settings"];
const OFFICE_SCREENS = ["Staff & roles", "Backups", "Messages", "Printers & devices", "Customers", "Phones & sync", "Updates & about", "Support"];

async function turnOnStaffAccess(url, extra = {}) {
  const answer = await apiPost(url, "api/orvane/rbac/save", { enabled: true, users: STAFF, ...extra });
  assert.equal(answer.ok, true, answer.error);
}

async function config(url) {
  return (await fetch(new URL("api/orvane/rbac/config", url))).json();
}

// Signs in from the top bar's "Sign in" or from a sign-in screen already open: picks the user's
// name, then the PIN on the pad (by click) or the keyboard.
async function signIn(page, name, pin, { pad = false } = {}) {
  const dialog = page.locator("#signin-dialog");
  if (!await dialog.isVisible()) await page.locator("#shell-sign-in").click();
  await dialog.getByRole("button", { name: new RegExp("^" + name) }).click();
  if (pad) {
    for (const digit of pin) await dialog.getByRole("group", { name: "PIN pad" }).getByRole("button", { name: digit, exact: true }).click();
    await dialog.getByRole("button", { name: "Sign in", exact: true }).last().click();
  } else {
    await page.keyboard.type(pin);
    await page.keyboard.press("Enter");
  }
}

const navTexts = page => page.locator("nav.side a:visible").allInnerTexts().then(t => t.map(s => s.replace(/\s+\d+$/, "").trim()));

async function postReceipt(page, code, amount) {
  const form = page.locator("#receipt-form");
  await pickMember(form, "Chama Member", "S001", "Grace Achieng");
  await form.getByLabel("Payment mode").selectOption("M-Pesa Paybill");
  await form.getByLabel("Confirmation code").fill(code);
  await form.getByLabel(/^Monthly Table Shares/).fill(amount);
  await form.getByRole("button", { name: "Post receipt" }).click();
}

describe("staff sign-in and what each role sees", () => {
  let session, ledger, browser;
  before(async () => {
    session = await openLedger({ seed: async url => { await registerMembers(url, [{ memberNo: "S001", fullName: "Grace Achieng", phoneNo: "0712 345 678", openingShares: 5000 }]); await turnOnStaffAccess(url); } });
    ({ ledger, browser } = session);
  });
  after(() => session?.close());

  it("lets this computer read without signing in, and shows the sign-in screen with every active user", async () => {
    const page = session.page;
    assert.equal(await page.locator("#user-slot").innerText(), "Sign in");
    assert.deepEqual(await navTexts(page), [...LEDGER_SCREENS.filter(s => s !== "Settings"), "Staff & roles", "Updates & about"]);
    assert.equal(await page.locator("#receipt-form").isVisible(), false, "nothing to post with before a sign-in");
    await page.locator("#shell-sign-in").click();
    const dialog = page.locator("#signin-dialog");
    assert.match(await dialog.innerText(), /Admin \/ Owner[\s\S]*Cathy Wanjiru\s+Cashier \/ Front Desk[\s\S]*Victor Otieno\s+Read-Only Viewer/);
    await screenshot(page, "sign-in-desktop");
    // Closing it without signing in leaves the page as it was.
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
    assert.equal(await page.locator("#user-slot").innerText(), "Sign in");
    assert.deepEqual(page.scriptErrors, []);
  });

  it("refuses a wrong PIN plainly, takes the PIN again, and after five says how long to wait", async () => {
    const page = session.page;
    const dialog = page.locator("#signin-dialog");
    const msg = dialog.locator("#signin-msg");
    await signIn(page, "Moses Kiptoo", "9999");
    await msg.filter({ hasText: "Incorrect PIN. Please try again." }).waitFor();
    assert.equal(await dialog.getByLabel("PIN", { exact: true }).inputValue(), "", "the PIN is typed again from the start");
    assert.equal(await dialog.getByLabel("Username").inputValue(), "moses");
    for (let i = 0; i < 4; i++) {
      await page.keyboard.type("0000");
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.querySelector("#signin-pin").value === "");
    }
    await page.keyboard.type("8642");
    await page.keyboard.press("Enter");
    await msg.filter({ hasText: "Too many incorrect PINs. Wait 5 minutes and try again." }).waitFor();
    await screenshot(page, "sign-in-wait-desktop");
    await page.keyboard.press("Escape");
    assert.equal(await page.locator("#user-slot").innerText(), "Sign in");
  });

  it("gives a cashier on a phone the counter's screens: a receipt posts, settings, backups and staff stay out of reach", async () => {
    const context = await browser.newContext({ viewport: PHONE });
    const page = await context.newPage();
    try {
      await page.goto(ledger.url);
      await page.locator("#kpis .kpi").first().waitFor();
      await signIn(page, "Cathy Wanjiru", "2468", { pad: true });
      await page.locator("#shell-lock").waitFor();
      assert.match(await page.locator("#shell-lock").getAttribute("aria-label"), /Cathy Wanjiru/);
      await page.locator("#menu-toggle").click();
      assert.deepEqual(await navTexts(page), ["Dashboard", "Chama Members", "Receipts", "M-Pesa", "Merry-go-round", "Meetings", "Money", "Printers & devices", "Customers"]);
      await page.locator("#menu-toggle").click();
      for (const hidden of ["settings", "backups", "staff"]) {
        await page.evaluate(h => { location.hash = h; }, hidden);
        await page.locator("#screen-dashboard").waitFor();
        assert.equal(await page.locator(`#screen-${hidden}`).isVisible(), false, hidden);
      }
      await go(page, "receipts");
      await postReceipt(page, "QK5CSH0001", "700");
      await page.locator("#receipt-form .form-msg").filter({ hasText: `Receipt CHM-${YEAR}-0001 posted.` }).waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
      await screenshot(page, "cashier-receipt-phone");
    } finally { await context.close(); }
  });

  it("shows a viewer the counts without the money totals, and nothing to post with", async () => {
    const context = await browser.newContext({ viewport: DESKTOP });
    const page = await context.newPage();
    try {
      await page.goto(ledger.url + "#receipts");
      await page.locator("#receipt-table").waitFor();
      await signIn(page, "Victor Otieno", "1357");
      await page.locator("#shell-who").filter({ hasText: "Victor Otieno" }).waitFor();
      assert.deepEqual(await navTexts(page), ["Dashboard"]);
      assert.equal(await page.locator("nav.side .nav-group").isVisible(), false, "no empty Office heading");
      assert.equal(await page.locator("#screen-receipts").isVisible(), false, "the receipt book closes when the viewer signs in");
      await page.locator("#kpis .kpi").first().waitFor();
      const figures = await page.locator("#kpis").innerText();
      assert.match(figures, /Receipts\s*1\b/i, "the cashier's receipt is counted");
      assert.doesNotMatch(figures, /KES/, "a viewer's role does not see the financial totals");
      assert.equal(await page.locator("#chart-funds").isVisible(), false, "nor their charts");
      for (const form of ["#receipt-form", "#member-form", "#loan-form"]) assert.equal(await page.locator(form).isVisible(), false, form);
      await screenshot(page, "viewer-desktop");
    } finally { await context.close(); }
  });

  it("gives the owner every screen, locks on request (the books hidden, Escape no way out) and asks again when a session has ended", async () => {
    const page = session.page;
    await signIn(page, "Admin / Owner", "1234");
    await page.locator("#shell-who").filter({ hasText: "Admin / Owner" }).waitFor();
    assert.deepEqual(await navTexts(page), [...LEDGER_SCREENS, ...OFFICE_SCREENS]);

    await page.locator("#shell-lock").click();
    const dialog = page.locator("#signin-dialog");
    await dialog.waitFor();
    // Chromium closes a dialog on a repeated Escape whatever the page says; it comes back.
    for (let i = 0; i < 3; i++) await page.keyboard.press("Escape");
    await page.evaluate(() => document.querySelector("#signin-dialog").close());
    await page.waitForTimeout(200);
    await dialog.waitFor();
    assert.equal(await page.locator("#signin-dialog[open]").count(), 1, "a locked page needs a sign-in");
    assert.equal(await page.locator("#main").evaluate(el => getComputedStyle(el).visibility), "hidden");
    assert.equal(await dialog.getByRole("button", { name: "Not now" }).count(), 0);
    assert.equal((await config(ledger.url)).auditLog[0].event, "Signed out / locked workstation");
    await screenshot(page, "locked-desktop");
    await signIn(page, "Admin / Owner", "1234");
    await dialog.waitFor({ state: "hidden" });
    assert.equal(await page.locator("#main").evaluate(el => getComputedStyle(el).visibility), "visible");

    // The session ends behind the page's back (signed out elsewhere); the next change asks for a
    // sign-in, keeps what was typed, and goes through once signed in again.
    const token = await page.evaluate(() => sessionStorage.getItem("tandaro.staffSession"));
    await apiPost(ledger.url, "api/orvane/rbac/logout", { token });
    await go(page, "receipts");
    await postReceipt(page, "QK5OWN0002", "300");
    await dialog.locator("#signin-reason").filter({ hasText: "Please sign in with your staff account to perform this action." }).waitFor();
    await signIn(page, "Admin / Owner", "1234");
    await dialog.waitFor({ state: "hidden" });
    assert.equal(await page.locator("#receipt-form").getByLabel("Confirmation code").inputValue(), "QK5OWN0002");
    await page.locator("#receipt-form").getByRole("button", { name: "Post receipt" }).click();
    await page.locator("#receipt-form .form-msg").filter({ hasText: `Receipt CHM-${YEAR}-0002 posted.` }).waitFor();
    assert.deepEqual(page.scriptErrors, []);
  });
});

describe("sign-in at start and the automatic lock", () => {
  let ledger, browser;
  before(async () => {
    ledger = await startLedger();
    await turnOnStaffAccess(ledger.url, { requireLoginOnStart: true, autoLockMinutes: 1 });
    browser = await launchBrowser();
  });
  after(async () => { await browser?.close(); await ledger?.stop(); ledger?.cleanup(); });

  it("shows nothing of the books before a sign-in, and locks after a minute without use", async () => {
    const context = await browser.newContext({ viewport: PHONE });
    await context.clock.install();
    const page = await context.newPage();
    await page.goto(ledger.url);
    const dialog = page.locator("#signin-dialog");
    await dialog.waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Not now" }).count(), 0);
    assert.equal(await page.locator("#kpis .kpi").count(), 0, "the ledger is not read before the sign-in");
    await screenshot(page, "sign-in-phone");
    await signIn(page, "Cathy Wanjiru", "2468");
    await page.locator("#kpis .kpi").first().waitFor();

    // Use keeps it open; a minute without any locks it.
    await page.clock.fastForward(40000);
    await page.locator("#shell-who").click();
    await page.clock.fastForward(40000);
    assert.equal(await dialog.isVisible(), false);
    await page.clock.fastForward(25000);
    await dialog.waitFor();
    assert.equal((await config(ledger.url)).auditLog[0].event, "Signed out / locked workstation");
    await context.close();
  });
});
