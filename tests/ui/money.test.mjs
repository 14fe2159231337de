// The group's own money from the page, at desktop and phone widths: a bank account added and
// bank deposits sent to it, a venue expense paid from the cash box, the meeting's cash banked and
// seen in the bank's cash book, the year's income and expenditure statement printed and saved,
// the bank account reconciled against its statement, an entry reversed with its reason, and a
// refusal of the ledger shown as it comes with nothing stored; a loan and a welfare payout paid
// out of a chosen account, and the share-out set to count the group's costs.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { openLedger, go, registerMembers, apiPost, apiState, pickMember, screenshot, DESKTOP, PHONE } from "./support.mjs";

const TODAY = new Date().toISOString().slice(0, 10);
const CASH_BOX = 1;

// A member's meeting contribution in cash and a payment by M-Pesa, whose code is then taken; both
// count in the cash box until the M-Pesa modes are given an account of their own.
async function seed(url) {
  await registerMembers(url, [{ memberNo: "W001", fullName: "Wanjiku Kamau", openingShares: 1000 }]);
  const { members } = await apiState(url);
  for (const body of [{ paymentMode: "Cash", sharesKES: 5000 }, { paymentMode: "M-Pesa Paybill", refCode: "QK7ABC1234", sharesKES: 200 }]) {
    const answer = await apiPost(url, "api/receipt", { memberId: members[0].id, ...body });
    if (!answer.ok) throw new Error("seeding: " + answer.error);
  }
}

for (const [name, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
  describe(`the group's money on a ${name}`, () => {
    let session, page, url;
    const accounts = async () => (await (await fetch(new URL("api/accounts", url))).json());
    const balances = async () => Object.fromEntries((await accounts()).accounts.map(a => [a.name, a.balanceKES]));
    const entries = async () => (await (await fetch(new URL("api/list/money-entries", url))).json());
    const entryForm = () => page.locator("#money-entry-form");
    const accountRow = text => page.locator("#account-table tbody tr", { hasText: text });

    before(async () => {
      session = await openLedger({ seed, viewport });
      ({ page } = session);
      url = session.ledger.url;
      await go(page, "money");
    });
    after(() => session?.close());

    it("adds a bank account and sends bank deposits to it", async () => {
      const form = page.locator("#account-form");
      await form.getByLabel("Account name").fill("Equity Bank");
      await form.getByLabel("Kind").selectOption("bank");
      await form.getByLabel("Opening balance (KES)").fill("10,000");
      await form.getByLabel("Opening date").fill("2026-01-01");
      await form.getByRole("button", { name: "Add account" }).click();
      await form.locator(".form-msg", { hasText: "Added the account Equity Bank." }).waitFor();
      assert.match(await accountRow("Equity Bank").innerText(), /Bank[\s\S]*2026-01-01[\s\S]*10,000.00[\s\S]*never/);
      await page.getByLabel("Bank Deposit").selectOption({ label: "Equity Bank" });
      await page.locator("#mode-map-msg", { hasText: "Bank Deposit receipts now count in Equity Bank." }).waitFor();
      const bank = (await accounts()).accounts.find(a => a.name === "Equity Bank");
      assert.deepEqual((await accounts()).paymentModes, [{ paymentMode: "BANK DEPOSIT", accountId: bank.id }]);
    });

    it("records a venue expense paid from the cash box", async () => {
      const form = entryForm();
      assert.equal(await form.getByLabel("An expense").isChecked(), true);
      await form.getByLabel("Paid from account").selectOption({ label: "Cash box" });
      await form.getByLabel("Category", { exact: true }).selectOption("Venue and refreshments");
      await form.getByLabel("Amount (KES)").fill("1,500");
      await form.getByLabel("Paid to").fill("St. Mark's church hall");
      await form.getByRole("button", { name: "Record entry" }).click();
      await form.locator(".form-msg", { hasText: "Recorded expense 1: KES 1,500.00 from Cash box." }).waitFor();
      assert.match(await accountRow("Cash box").innerText(), /3,700.00/);
      const row = page.locator("#money-table tbody tr", { hasText: "Expense 1" });
      assert.match(await row.innerText(), /Cash box[\s\S]*Venue and refreshments[\s\S]*St. Mark's church hall[\s\S]*Treasurer[\s\S]*1,500.00/);
      assert.deepEqual((await accounts()).totals, { incomeKES: 0, expensesKES: 1500 });
      await screenshot(page, `money-expense-${name}`);
    });

    it("banks the meeting's cash: both balances move, no income or expense", async () => {
      const form = entryForm();
      await form.getByLabel("A transfer between accounts").check();
      assert.equal(await form.getByLabel("Category", { exact: true }).isVisible(), false);
      await form.getByLabel("From account").selectOption({ label: "Cash box" });
      await form.getByLabel("To account").selectOption({ label: "Equity Bank" });
      await form.getByLabel("Amount (KES)").fill("3000");
      await form.getByLabel("Reference").fill("dep slip 114");
      await form.getByRole("button", { name: "Record entry" }).click();
      await form.locator(".form-msg", { hasText: "Recorded transfer 2: KES 3,000.00 from Cash box to Equity Bank." }).waitFor();
      assert.deepEqual(await balances(), { "Cash box": 700, "Equity Bank": 13000 });
      assert.deepEqual((await accounts()).totals, { incomeKES: 0, expensesKES: 1500 });
      assert.match(await page.locator("#money-table tbody tr", { hasText: "Transfer 2" }).innerText(), /Cash box \u2192 Equity Bank[\s\S]*DEP SLIP 114/);
    });

    it("opens the bank account's cash book after banking the meeting's cash", async () => {
      const card = page.locator("#cash-book-card");
      await card.getByLabel("Account").selectOption({ label: "Equity Bank" });
      await card.locator("#cb-forward", { hasText: "Balance brought forward: KES 10,000.00" }).waitFor();
      const rows = card.locator("#cash-book-table tbody tr");
      await rows.filter({ hasText: "Transfer from Cash box" }).waitFor();
      assert.deepEqual(await rows.allInnerTexts().then(t => t.map(r => r.split(/\s*\t\s*|\n+/).filter(Boolean))),
        [[TODAY, "Transfer from Cash box", "3,000.00", "13,000.00"]]);
      await card.getByLabel("Account").selectOption({ label: "Cash box" });
      await rows.filter({ hasText: "Transfer to Equity Bank" }).waitFor();
      assert.match(await rows.last().innerText(), /Transfer to Equity Bank[\s\S]*3,000.00[\s\S]*700.00/);
      await card.getByLabel("Account").selectOption({ label: "Equity Bank" });
      await rows.filter({ hasText: "Transfer from Cash box" }).waitFor();
      await card.scrollIntoViewIfNeeded();
      await screenshot(page, `money-cash-book-${name}`);
    });

    it("prints the month's income and expenditure statement and saves it as CSV", async () => {
      const card = page.locator("#income-statement-card");
      const month = new Date().getMonth();
      const venue = card.locator("#ie-table tbody tr", { hasText: "Venue and refreshments" });
      await venue.locator("td").nth(month).filter({ hasText: "1,500.00" }).waitFor();
      assert.equal(await venue.locator("td").last().innerText(), "1,500.00");
      await card.scrollIntoViewIfNeeded();
      await screenshot(page, `money-income-statement-${name}`);

      await page.evaluate(() => { window.print = () => { window.__printed = (window.__printed || 0) + 1; }; });
      await card.getByRole("button", { name: "Print" }).click();
      await page.waitForFunction(() => window.__printed === 1);
      const printed = await page.locator("#print-area").textContent();
      assert.match(printed, new RegExp(`Income and Expenditure Statement for ${TODAY.slice(0, 4)}`));
      // The expense in its month and in the year, the side's total and the deficit.
      const table = await page.locator("#print-area tr").evaluateAll(rows => rows.map(r => [...r.cells].map(c => c.textContent.trim())));
      const cells = name => table.find(r => r[0] === name);
      const venueCells = cells("Venue and refreshments");
      assert.equal(venueCells[1 + month], "1,500.00");
      assert.equal(venueCells.at(-1), "1,500.00");
      assert.equal(cells("Total expenditure").at(-1), "1,500.00");
      assert.equal(cells("Total income").at(-1), "", "no income: the cell stays blank");
      assert.match(cells("Surplus / (deficit)").at(-1), /\(1,500.00\)|-1,500.00/);
      await page.evaluate(() => document.body.classList.remove("printing-doc"));

      const [download] = await Promise.all([page.waitForEvent("download"), card.getByRole("button", { name: "Download CSV" }).click()]);
      assert.equal(download.suggestedFilename(), `income_expenditure_${TODAY.slice(0, 4)}.csv`);
      const csv = await readFile(await download.path(), "utf8");
      assert.match(csv, /"Expenditure","Venue and refreshments"(,[\d.]+){13}\r\n/);
      assert.ok(csv.includes(`,1500.00\r\n`), csv);
    });

    it("reconciles the bank account: a differing statement shows the difference, the agreeing one marks it", async () => {
      await accountRow("Equity Bank").getByRole("button", { name: "Reconcile Equity Bank" }).click();
      const form = page.locator("#reconcile-form");
      assert.equal(await form.getByLabel("Statement date").inputValue(), TODAY);
      await form.getByLabel("Statement balance (KES)").fill("12,950");
      await form.getByRole("button", { name: "Check against the books" }).click();
      await page.locator("#reconcile-msg", { hasText: `Difference KES 50.00: the statement shows KES 12,950.00, less than the books' KES 13,000.00 on ${TODAY}.` }).waitFor();
      assert.match(await page.locator("#reconcile-since").innerText(), /Equity Bank from 2026-01-01/);
      assert.match(await page.locator("#reconcile-table tbody").innerText(), /Transfer 2[\s\S]*Cash box \u2192 Equity Bank[\s\S]*3,000.00/);
      assert.equal((await accounts()).accounts.find(a => a.name === "Equity Bank").reconciledOn, "");
      await screenshot(page, `money-difference-${name}`);

      await form.getByLabel("Statement balance (KES)").fill("13000");
      await form.getByRole("button", { name: "Check against the books" }).click();
      await page.locator("#reconcile-msg", { hasText: `Equity Bank is reconciled on ${TODAY}: the statement and the books both show KES 13,000.00.` }).waitFor();
      await accountRow("Equity Bank").filter({ hasText: TODAY }).waitFor();
      assert.equal((await accounts()).accounts.find(a => a.name === "Equity Bank").reconciledOn, TODAY);
      await screenshot(page, `money-reconciled-${name}`);
    });

    it("reverses the expense with its reason: every figure goes back", async () => {
      await page.locator("#money-table tbody tr", { hasText: "Expense 1" }).getByRole("button", { name: "Reverse expense 1" }).click();
      const dialog = page.locator("#correction-dialog");
      assert.match(await dialog.innerText(), /Reverse expense 1\?[\s\S]*KES 1,500.00[\s\S]*Cash box: \+KES 1,500.00 back/);
      await dialog.getByLabel("Reason for the correction").fill("The hall was paid by the church");
      await dialog.getByRole("button", { name: "Reverse entry" }).click();
      await page.locator("#money-msg", { hasText: "Expense 1 reversed by entry 3." }).waitFor();
      await page.locator("#money-table tbody tr", { hasText: "reversal of 1" }).waitFor();
      assert.equal(await page.locator("#money-table tbody tr", { hasText: "Expense 1" }).getByRole("button", { name: "Reverse expense 1" }).count(), 0);
      assert.deepEqual(await balances(), { "Cash box": 2200, "Equity Bank": 13000 });
      assert.deepEqual((await accounts()).totals, { incomeKES: 0, expensesKES: 0 });
      await screenshot(page, `money-reversed-${name}`);
    });

    it("shows the ledger's refusal as it comes and stores nothing", async () => {
      const { recentReceipts } = await apiState(url);
      const taken = recentReceipts.find(r => r.refCode === "QK7ABC1234");
      const form = entryForm();
      await form.getByLabel("An expense").check();
      await form.getByLabel("Paid from account").selectOption({ label: "Equity Bank" });
      await form.getByLabel("Category", { exact: true }).selectOption("Bank and M-Pesa charges");
      await form.getByLabel("Amount (KES)").fill("35");
      await form.getByLabel("Reference").fill("qk7abc1234");
      const before = await entries();
      await form.getByRole("button", { name: "Record entry" }).click();
      await form.locator(".form-msg.bad", { hasText: `DUPLICATE BLOCKED: Reference "QK7ABC1234" was already recorded on Receipt ${taken.receiptNo}!` }).waitFor();
      assert.equal(await form.getByLabel("Amount (KES)").inputValue(), "35", "what was typed stays");
      assert.deepEqual(await entries(), before);
      assert.deepEqual(await balances(), { "Cash box": 2200, "Equity Bank": 13000 });
      await screenshot(page, `money-refused-${name}`);
    });

    it("adds the group's own category, refusing one it has already, and picks it", async () => {
      const form = entryForm();
      await form.getByLabel("An expense").check();
      await form.getByRole("button", { name: "Add a category" }).click();
      const typed = form.getByLabel("New category");
      await typed.fill("venue and REFRESHMENTS");
      await typed.press("Enter");
      await form.locator("#me-category-name-msg", { hasText: 'The category "venue and REFRESHMENTS" exists already.' }).waitFor();
      await typed.fill("Welfare visit");
      await form.getByRole("button", { name: "Add", exact: true }).click();
      await form.locator(".form-msg", { hasText: "Added the category \u201cWelfare visit\u201d." }).waitFor();
      assert.equal(await form.getByLabel("Category", { exact: true }).inputValue(), "Welfare visit");
      assert.equal((await accounts()).expenseCategories.at(-1), "Welfare visit");
      assert.equal((await entries()).total, 3, "no entry was recorded by the Enter key");
    });

    it("edits an account to close it: kept in the list, offered for no new entry", async () => {
      const form = page.locator("#account-form");
      await form.getByLabel("Account name").fill("Petty cash float");
      await form.getByLabel("Kind").selectOption("petty_cash");
      await form.getByRole("button", { name: "Add account" }).click();
      await form.locator(".form-msg", { hasText: "Added the account Petty cash float." }).waitFor();
      await accountRow("Petty cash float").getByRole("button", { name: "Edit Petty cash float" }).click();
      assert.equal(await page.locator("#account-title").innerText(), "Edit Petty cash float");
      await form.getByLabel("Status").selectOption("CLOSED");
      await form.getByRole("button", { name: "Save changes" }).click();
      await form.locator(".form-msg", { hasText: "Saved the changes to Petty cash float." }).waitFor();
      await accountRow("Petty cash float").filter({ hasText: "closed" }).waitFor();
      assert.deepEqual(await entryForm().getByLabel("Paid from account").locator("option").allInnerTexts(), ["Cash box", "Equity Bank"]);
      const petty = (await accounts()).accounts.find(a => a.name === "Petty cash float");
      assert.deepEqual([petty.kind, petty.status, petty.balanceKES], ["petty_cash", "CLOSED", 0]);
    });

    it("shows every account's balance on the dashboard", async () => {
      await go(page, "dashboard");
      const cards = page.locator("#dash-accounts .kpi");
      await cards.nth(2).waitFor();
      const [cash, bank, petty] = await cards.allInnerTexts();
      assert.match(petty, /PETTY CASH FLOAT[\s\S]*KES 0.00[\s\S]*Petty cash, closed/);
      assert.match(cash, /CASH BOX[\s\S]*KES 2,200.00[\s\S]*Cash \u00b7 never reconciled/);
      assert.match(bank, new RegExp(`EQUITY BANK[\\s\\S]*KES 13,000.00[\\s\\S]*Bank \u00b7 reconciled ${TODAY}`));
      assert.deepEqual(page.scriptErrors, []);
      assert.deepEqual(page.cspViolations, []);
      await screenshot(page, `money-dashboard-${name}`);
    });

    it("pays a loan out of the bank and a welfare payout from the cash box, offering open accounts only", async () => {
      await go(page, "loans");
      const loanForm = page.locator("#loan-form");
      assert.deepEqual(await loanForm.getByLabel("Paid from account").locator("option").allInnerTexts(), ["The cash account", "Cash box", "Equity Bank"]);
      await pickMember(loanForm, "Borrower", "W001", "Wanjiku Kamau");
      await loanForm.getByLabel("Principal (KES)").fill("2000");
      await loanForm.getByLabel("Paid from account").selectOption({ label: "Equity Bank" });
      await loanForm.getByRole("button", { name: "Issue loan" }).click();
      await page.locator("#confirm-dialog").getByRole("button", { name: "Issue loan" }).click();
      await loanForm.locator(".form-msg", { hasText: "issued." }).waitFor();

      await go(page, "meetings");
      const meetingForm = page.locator("#meeting-form");
      assert.equal(await meetingForm.getByLabel("Paid from account").isVisible(), false, "a fine takes no money out");
      await meetingForm.getByLabel(/^A payout to/).check();
      await pickMember(meetingForm, "Chama Member", "W001", "Wanjiku Kamau");
      await meetingForm.getByLabel("Amount (KES)").fill("300");
      await meetingForm.getByLabel("Paid from account").selectOption({ label: "Cash box" });
      await meetingForm.getByRole("button", { name: "Record entry" }).click();
      // The welfare kitty holds nothing yet: the page asks before overdrawing it.
      await page.locator("#confirm-dialog").getByRole("button", { name: "Record the payout" }).click();
      await meetingForm.locator(".form-msg.ok").waitFor();
      assert.deepEqual(await balances(), { "Cash box": 1900, "Equity Bank": 11000, "Petty cash float": 0 });
    });

    it("turns on sharing out net of the group's costs in the settings", async () => {
      await go(page, "settings");
      const form = page.locator("#settings-form");
      await form.getByLabel(/Share out net of the group's costs/).check();
      await form.getByRole("button", { name: "Save settings" }).click();
      await form.locator(".form-msg", { hasText: "Settings saved." }).waitFor();
      assert.equal((await apiState(url)).settings.dividendNetOfCosts, 1);
    });
  });
}

// With Staff Access on and the roles stored before the expenses right existed: each role has
// that right at its built-in default, a cashier records income but sees no amounts and no way
// to take money out, and the staff screen shows the right as the ledger reads it.
describe("the money page by the staff's rights", () => {
  let session, url;
  const STAFF = [
    { id: "usr-admin", name: "Admin / Owner", username: "admin", roleId: "admin", pin: "1234", active: true },
    { name: "Cathy Wanjiru", username: "cathy", roleId: "cashier", pin: "2468" },
    { name: "Moses Kiptoo", username: "moses", roleId: "accountant", pin: "8642" },
  ];
  // A page on which the user is signed in, as after a reload of their tab.
  async function pageAs(username, pin) {
    const { token } = await apiPost(url, "api/orvane/rbac/login", { username, pin });
    const context = await session.browser.newContext({ viewport: DESKTOP });
    await context.addInitScript(t => sessionStorage.setItem("tandaro.staffSession", t), token);
    const page = await context.newPage();
    await page.goto(url);
    await page.locator("#kpis .kpi").first().waitFor();
    return page;
  }

  before(async () => {
    session = await openLedger({ seed: async ledgerUrl => {
      await seed(ledgerUrl);
      const { roles } = await (await fetch(new URL("api/orvane/rbac/config", ledgerUrl))).json();
      for (const role of roles) delete role.actions.canRecordExpenses;
      const saved = await apiPost(ledgerUrl, "api/orvane/rbac/save", { enabled: true, users: STAFF, roles });
      if (!saved.ok) throw new Error("seeding: " + saved.error);
    } });
    url = session.ledger.url;
  });
  after(() => session?.close());

  it("lets a cashier record income only, without amounts", async () => {
    const page = await pageAs("cathy", "2468");
    assert.equal(await page.locator("#dash-accounts-card").isVisible(), false, "no balances on the dashboard");
    await go(page, "money");
    const form = page.locator("#money-entry-form");
    await page.locator("#account-table tbody tr", { hasText: "Cash box" }).waitFor();
    assert.equal(await form.getByLabel("Other income").isChecked(), true);
    for (const hidden of [form.getByLabel("An expense"), form.getByLabel("A transfer between accounts"), page.locator("#reconcile-card"), page.locator("#account-card")])
      assert.equal(await hidden.isVisible(), false);
    assert.doesNotMatch(await page.locator("#account-table").innerText(), /Balance|5,200/);
    await form.getByLabel("Category", { exact: true }).selectOption("Bank interest");
    await form.getByLabel("Amount (KES)").fill("120");
    await form.getByRole("button", { name: "Record entry" }).click();
    await form.locator(".form-msg", { hasText: "Recorded income 1: KES 120.00 into Cash box." }).waitFor();
    assert.match(await page.locator("#money-table tbody tr").first().innerText(), /Income 1[\s\S]*Bank interest[\s\S]*Cathy Wanjiru/);
    assert.doesNotMatch(await page.locator("#money-table").innerText(), /Amount|120\.00/);
    await screenshot(page, "money-cashier-desktop");
    await page.context().close();
  });

  it("gives the accountant the expenses right by the role's default, on the page and on the staff screen", async () => {
    const page = await pageAs("moses", "8642");
    await go(page, "money");
    const form = page.locator("#money-entry-form");
    await form.getByLabel("An expense").check();
    await form.getByLabel("Category", { exact: true }).selectOption("Stationery and printing");
    await form.getByLabel("Amount (KES)").fill("250");
    await form.getByRole("button", { name: "Record entry" }).click();
    await form.locator(".form-msg", { hasText: "Recorded expense 2: KES 250.00 from Cash box." }).waitFor();
    await page.context().close();

    const owner = await pageAs("admin", "1234");
    await go(owner, "staff");
    const flag = role => owner.locator(`.st-role[aria-label="${role}"] li`, { hasText: "Record expenses and transfers" });
    assert.deepEqual([await flag("Accountant / Auditor").getAttribute("class"), await flag("Cashier / Front Desk").getAttribute("class")], ["yes", "no"]);
    const userForm = owner.locator("#st-user-form");
    await userForm.getByLabel("Role", { exact: true }).selectOption({ label: "Accountant / Auditor" });
    await userForm.getByLabel("Give this person their own permissions instead of the role's").check();
    assert.equal(await userForm.getByLabel("Record expenses and transfers").isChecked(), true);
    await owner.context().close();
  });
});
