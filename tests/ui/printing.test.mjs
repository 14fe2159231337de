// What comes out of the printer: the browser's own print (Ctrl+P) of a screen gives that screen's
// document or list without the page's frame, long documents are numbered "Page n of N" with
// their column heads on every page and no row cut in two, and the dashboard says what it means.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { openLedger, prepareDatabase, go, apiPost, apiState, screenshot, artifactDir, DESKTOP, PHONE } from "./support.mjs";

const MEMBERS = 300;
const SQL = `
INSERT INTO members (member_no, full_name, phone_no, shares_kes, welfare_kes, joined_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${MEMBERS})
SELECT printf('PR%03d', i), 'Printed Member ' || i, printf('2547220%05d', i), 1000 + i * 37, 50, '2026-01-01' FROM n;`;

// The page as printed to A4 by Chromium, one text per sheet.
async function printedSheets(page, name) {
  fs.mkdirSync(artifactDir, { recursive: true });
  const file = path.join(artifactDir, name + ".pdf");
  await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  return execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" }).split("\f").filter(t => t.trim());
}
// What Ctrl+P prints: the browser tells the page before and after it prints.
async function ctrlP(page, name) {
  await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
  const sheets = await printedSheets(page, name);
  await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
  return sheets;
}

describe("printing", () => {
  let ledger, page, session;
  before(async () => {
    session = await openLedger({ prepare: appDir => prepareDatabase(appDir, SQL) });
    ({ ledger, page } = session);
    // A welfare payout larger than the kitty, and a large M-Pesa figure.
    const receipt = await apiPost(ledger.url, "api/receipt", { memberId: 1, paymentMode: "M-Pesa Paybill", refCode: "QK7PRN0001", sharesKES: 34993412.5 });
    assert.equal(receipt.ok, true, receipt.error);
    const payout = await apiPost(ledger.url, "api/meeting-fine", { memberId: 2, entryKind: "Welfare Payout - Hospital", amountKES: 20000 });
    assert.equal(payout.ok, true, payout.error);
    await page.reload();
    await page.locator("#kpis .kpi").first().waitFor();
  });
  after(() => session?.close());

  it("prints the receipt shown on the Receipts screen, and only its book's page otherwise", async () => {
    await go(page, "receipts");
    await page.locator("#receipt-table tbody tr").first().waitFor();
    let sheets = await ctrlP(page, "ctrl-p-receipts-book");
    const book = sheets.join("\n");
    assert.match(book, /CHM-\d{4}-0001/);
    assert.doesNotMatch(book, /Post receipt|Look up a receipt|Dashboard|Sign in/, "no form, menu or top bar");
    assert.equal(sheets.length, 1);
    assert.match(sheets[0], /Page 1 of 1/);

    await page.getByLabel("Look up a receipt by number or M-Pesa code").fill("QK7PRN0001");
    await page.getByRole("button", { name: "Find receipt" }).click();
    await page.locator("#receipt-doc .doc-frame").waitFor();
    sheets = await ctrlP(page, "ctrl-p-receipt");
    assert.equal(sheets.length, 1, "the receipt alone, on one sheet");
    assert.match(sheets[0], /34,993,412\.50/);
    assert.doesNotMatch(sheets[0], /Receipt book|Receipt no\.\s+Date/, "not the book under it");
    assert.equal(await page.evaluate(() => document.body.classList.contains("printing-doc")), false, "the screen is back after printing");
  });

  it("prints a report preview whole, its figures uncut, from Ctrl+P", async () => {
    await go(page, "reports");
    await page.getByRole("button", { name: "Preview" }).click();
    await page.locator("#report-doc").waitFor();
    const sheets = await ctrlP(page, "ctrl-p-report-summary");
    const text = sheets.join("\n");
    const { kpis } = await apiState(ledger.url);
    const whole = "KES " + kpis.totalSharesKES.toLocaleString("en-US", { minimumFractionDigits: 2 });
    assert.ok(text.includes(whole), `the share capital figure whole: ${whole}`);
    assert.doesNotMatch(text, /Export all reports|Preview/);
    assert.match(sheets.at(-1), new RegExp(`Page ${sheets.length} of ${sheets.length}`));
  });

  it("numbers the pages of a long report, heads every page and never splits a row", async () => {
    await page.getByLabel("Report", { exact: true }).selectOption("dividends");
    await page.getByRole("button", { name: "Preview" }).click();
    await page.locator("#report-doc").waitFor();
    await page.evaluate(() => { window.print = () => {}; });
    await page.getByRole("button", { name: "Print report" }).click();
    const sheets = await printedSheets(page, "dividends-report");
    assert.ok(sheets.length >= 4, `${sheets.length} pages`);
    sheets.forEach((sheet, i) => {
      assert.match(sheet, new RegExp(`Page ${i + 1} of ${sheets.length}`), `page ${i + 1} is numbered`);
      assert.match(sheet, /FULL NAME\s+SHARES HELD/, `page ${i + 1} has the column heads`);
      // A row cut in two would leave a member's number on one page and the rest of the name
      // cell ("Member 12", on a line of its own) on the next.
      const numbers = [...sheet.matchAll(/\bPR(\d{3})\b/g)].map(m => Number(m[1])).sort((a, b) => a - b);
      const names = [...sheet.matchAll(/\bMember (\d+)\b/g)].map(m => Number(m[1])).sort((a, b) => a - b);
      assert.deepEqual(names, numbers, `page ${i + 1} holds whole rows`);
    });
    const rows = sheets.join("\n").match(/\bPR\d{3}\b/g);
    assert.equal(new Set(rows).size, MEMBERS, "every member once");
    assert.equal((sheets.join("\n").match(/TOTAL \(/g) || []).length, 1, "the total once, at the end");
    assert.match(sheets.at(-1), /TOTAL \(/);
    execFileSync("pdftoppm", ["-png", "-r", "50", "-f", "1", "-l", "2", path.join(artifactDir, "dividends-report.pdf"), path.join(artifactDir, "dividends-report-page")]);
  });

  it("shows an overdrawn kitty and long figures whole on the dashboard", async () => {
    for (const [size, name] of [[DESKTOP, "desktop"], [PHONE, "phone"]]) {
      await page.setViewportSize(size);
      await go(page, "dashboard");
      await page.waitForTimeout(100);
      // 300 members paid 50 each into welfare; 20,000 went out.
      assert.match(await page.locator("#status-label").innerText(), /^\S.*: Overdrawn by KES 5,000\.00$/);
      const sub = page.locator("#kpis .kpi", { hasText: "Money received" }).locator(".s");
      assert.equal(await sub.evaluate(el => el.scrollWidth <= el.clientWidth + 1), true, `the M-Pesa line fits at ${name}`);
      assert.equal(await sub.locator(".fig").getAttribute("title"), "M-Pesa KES 34,993,412.50");
      const cut = await page.evaluate(() => [...document.querySelectorAll("#kpis .kpi :is(.v, .s)")].filter(el => el.scrollWidth > el.clientWidth + 1).map(el => el.innerText));
      assert.deepEqual(cut, [], `nothing cut at ${name}`);
      await screenshot(page, `dashboard-figures-${name}`);
    }
    await page.setViewportSize(DESKTOP);
    assert.deepEqual(page.scriptErrors, []);
  });
});
