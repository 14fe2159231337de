// A register of 10,000 members: the Members screen must open, filter as the user types and
// sort without visible lag, and the member pickers must stay quick.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startLedger, prepareDatabase, launchBrowser, openPage, go, apiPost, DESKTOP, PHONE } from "./support.mjs";

const COUNT = 10000;
const SQL = `
INSERT INTO members (member_no, full_name, national_id, phone_no, next_of_kin, shares_kes, welfare_kes, joined_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${COUNT})
SELECT printf('BG%05d', i),
       CASE i % 4 WHEN 0 THEN 'Wanjiru' WHEN 1 THEN 'Otieno' WHEN 2 THEN 'Kamau' ELSE 'Chebet' END || ' Member ' || i,
       printf('%08d', 20000000 + i), printf('2547%08d', i), '', 1000 + (i % 500) * 10, 100, '2026-01-01'
FROM n;`;

// Generous bounds for a shared two-core machine; the work itself takes a few milliseconds.
const OPEN_MS = 1500;
const LONGEST_TASK_MS = 250;

describe("a group of 10,000 members", () => {
  let ledger, browser, page;
  before(async () => {
    ledger = await startLedger({ prepare: appDir => prepareDatabase(appDir, SQL) });
    // One large payment gives the dashboard figures of the size a big group reaches.
    const big = await apiPost(ledger.url, "api/receipt", { memberId: 1, paymentMode: "Cash", sharesKES: 329157900 });
    assert.equal(big.ok, true, big.error);
    browser = await launchBrowser();
    const started = Date.now();
    page = await openPage(browser, ledger.url, DESKTOP);
    page.loadMs = Date.now() - started;
    // Records every main-thread task longer than 50 ms from here on.
    await page.evaluate(() => {
      window.__longTasks = [];
      new PerformanceObserver(list => { for (const e of list.getEntries()) window.__longTasks.push(e.duration); }).observe({ entryTypes: ["longtask"] });
    });
  });
  after(async () => {
    await browser?.close();
    await ledger?.stop();
    ledger?.cleanup();
  });
  const longest = async () => page.evaluate(() => { const max = Math.max(0, ...window.__longTasks); window.__longTasks = []; return max; });
  const rows = () => page.locator("#member-table tbody tr");

  it("opens the register in pages, never 10,000 rows at once", async t => {
    t.diagnostic(`page with the 10,000-member state ready in ${page.loadMs} ms`);
    await longest();
    const started = Date.now();
    await go(page, "members");
    await page.locator("#member-table .pager", { hasText: "Showing 1–50 of 10,000" }).waitFor();
    const openMs = Date.now() - started;
    t.diagnostic(`Members screen open in ${openMs} ms, longest task ${await longest()} ms`);
    assert.ok(openMs < OPEN_MS, `opening took ${openMs} ms`);
    assert.equal(await rows().count(), 50);
    assert.equal(await page.locator("#member-count").innerText(), "10,000");
    await page.getByRole("button", { name: "Next page" }).click();
    await page.locator("#member-table .pager", { hasText: "Showing 51–100 of 10,000" }).waitFor();
    assert.equal(await rows().count(), 50);
  });

  it("filters as the user types, without a long task", async t => {
    const search = page.locator("#member-search");
    await search.click();
    await longest();
    const started = Date.now();
    await page.keyboard.type("kamau 4242", { delay: 25 });
    await page.locator("#member-table .pager", { hasText: "1 shown" }).waitFor();
    const worst = await longest();
    t.diagnostic(`typed and filtered in ${Date.now() - started} ms, longest task ${worst} ms`);
    assert.ok(worst < LONGEST_TASK_MS, `a task took ${worst} ms while typing`);
    assert.match(await rows().first().innerText(), /^BG04242\s+Kamau Member 4242\s+0700 004 242/);

    await search.fill("");
    await page.locator("#member-table .pager", { hasText: "Showing 1–50 of 10,000" }).waitFor();
  });

  it("sorts the whole register by a column quickly", async t => {
    await longest();
    const started = Date.now();
    await page.locator("#member-table thead").getByRole("button", { name: /^Name/ }).click();
    await page.locator('#member-table th[aria-sort="ascending"]', { hasText: "Name" }).waitFor();
    const worst = await longest();
    t.diagnostic(`sorted 10,000 rows in ${Date.now() - started} ms, longest task ${worst} ms`);
    assert.ok(worst < LONGEST_TASK_MS * 2, `sorting blocked the page for ${worst} ms`);
    // Names sort as people read them: "Chebet Member 3" before "Chebet Member 7" and "Chebet Member 11".
    assert.deepEqual((await rows().locator("td:nth-child(2)").allInnerTexts()).slice(0, 3), ["Chebet Member 3", "Chebet Member 7", "Chebet Member 11"]);
    assert.equal(await rows().count(), 50);
  });

  it("finds a borrower among 10,000 in the loan form's picker", async t => {
    await go(page, "loans");
    const borrower = page.getByRole("combobox", { name: "Borrower", exact: true });
    await longest();
    const started = Date.now();
    await borrower.pressSequentially("BG04242");
    const option = page.locator(`#${await borrower.getAttribute("id")}-list li[data-id]`).first();
    await option.filter({ hasText: "Kamau Member 4242" }).waitFor();
    t.diagnostic(`picker answered in ${Date.now() - started} ms, longest task ${await longest()} ms`);
    assert.ok(await page.locator(`#${await borrower.getAttribute("id")}-list li`).count() <= 12);
    await borrower.press("Enter");
    assert.equal(await borrower.inputValue(), "Kamau Member 4242 (BG04242)");
    assert.match(await page.locator("#loan-guidance").innerText(), /Loan limit/);
  });

  it("says how many members the picker leaves out, and shows more of them or narrows on request", async () => {
    const borrower = page.getByRole("combobox", { name: "Borrower", exact: true });
    const list = page.locator(`#${await borrower.getAttribute("id")}-list`);
    await borrower.fill("kamau");
    const more = list.locator("li.more");
    assert.match(await more.innerText(), /^12 of 2,500 shown\. Type more to narrow them, or\s+Show 50 more$/);
    await more.getByRole("button", { name: "Show 50 more" }).click();
    assert.equal(await list.locator("li[data-id]").count(), 62);
    assert.match(await more.innerText(), /^62 of 2,500 shown/);
    assert.equal(await borrower.evaluate(el => el === document.activeElement), true, "the typing goes on where it was");
    await borrower.pressSequentially(" 42");
    const narrowed = Number((await more.innerText()).match(/^12 of (\d+) shown/)?.[1]);
    assert.ok(narrowed > 12 && narrowed < 2500, `narrowed to ${narrowed}`);
    await borrower.pressSequentially("42");
    assert.equal(await more.count(), 0, "nothing is left out once every match is listed");
    await list.locator("li[data-id]").first().waitFor();
    await borrower.press("Enter");
  });

  it("keeps every dashboard figure on one line, within its card and the chart's ring, at both widths", async () => {
    const { kpis } = await (await fetch(new URL("api/state", ledger.url))).json();
    const whole = "KES " + kpis.totalSharesKES.toLocaleString("en-US", { minimumFractionDigits: 2 });
    for (const size of [DESKTOP, PHONE]) {
      await page.setViewportSize(size);
      await go(page, "dashboard");
      await page.waitForTimeout(100); // the figures are refitted on the next frame after a resize
      const figures = await page.evaluate(() => [...document.querySelectorAll("#kpis .kpi .v")].map(v => {
        const line = parseFloat(getComputedStyle(v).lineHeight) || parseFloat(getComputedStyle(v).fontSize) * 1.5;
        return { text: v.innerText, lines: Math.round(v.querySelector(".fig-shown, *")?.getClientRects().length || 1), high: v.getBoundingClientRect().height <= line * 1.3, cut: v.scrollWidth > v.clientWidth + 1 };
      }));
      for (const f of figures) assert.ok(f.lines === 1 && f.high && !f.cut, `${JSON.stringify(f)} at ${size.width} px`);
      const shares = page.locator("#kpis .kpi", { hasText: "Monthly Table Shares" }).locator(".fig");
      assert.equal(await shares.getAttribute("title"), whole, "the whole figure on hover");
      assert.equal(await shares.locator(".sr-only").textContent(), whole, "and for screen readers");
      const centre = await page.evaluate(() => {
        const text = document.querySelectorAll("#chart-channels svg text")[1];
        return text.getBBox().width;
      });
      assert.ok(centre <= 94, `the ring's centre figure is ${centre} units wide`);
    }
    await page.setViewportSize(DESKTOP);
  });
});
