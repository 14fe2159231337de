// Registers longer than the state document holds (it keeps the latest 50 receipts, 60 loans and
// 100 meeting entries): each list screen pages through the whole register with its true count,
// searches it, and finds any receipt by its number in any letter case or by its M-Pesa code.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, prepareDatabase, go, pickMember, screenshot, openPage, PHONE } from "./support.mjs";

const RECEIPTS = 120, LOANS = 90, ENTRIES = 150;
// Last year's numbers, so those the ledger gives this year never meet them.
const SQL = `
INSERT INTO members (member_no, full_name, phone_no, shares_kes, joined_at) VALUES
  ('LR001', 'Achieng Odhiambo', '254711000001', 50000, '2025-01-01'),
  ('LR002', 'Mutua Kilonzo', '254711000002', 50000, '2025-01-01');
INSERT INTO member_receipts (receipt_no, member_id, payment_mode, ref_code, shares_paid_kes, total_paid_kes, created_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${RECEIPTS})
SELECT printf('CHM-2025-%04d', i), 1 + i % 2, 'M-Pesa Paybill', printf('QKX%07d', i), 100 + i, 100 + i,
       printf('2025-03-01 10:%02d:%02d', i / 60, i % 60) FROM n;
INSERT INTO loans (loan_no, member_id, principal_kes, rate_pct_per_month, months_term, interest_kes,
                   total_repayable_kes, amount_repaid_kes, balance_due_kes, status, issued_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LOANS})
SELECT printf('LN-2025-%04d', i), 1 + i % 2, 1000, 5, 1, 50, 1050, 1050, 0, 'CLEARED',
       printf('2025-02-01 09:%02d:%02d', i / 60, i % 60) FROM n;
INSERT INTO meeting_fines (meeting_date, member_id, member_name, entry_kind, amount_kes, status, notes)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ENTRIES})
SELECT '2025-04-05', 1 + i % 2, CASE i % 2 WHEN 0 THEN 'Achieng Odhiambo' ELSE 'Mutua Kilonzo' END,
       'Lateness', 50, 'Paid', printf('entry %d', i) FROM n;`;

describe("registers longer than the state document", () => {
  let session, page;
  before(async () => {
    session = await openLedger({ prepare: appDir => prepareDatabase(appDir, SQL) });
    page = session.page;
  });
  after(() => session?.close());

  const pager = name => page.locator(`#${name}-table .pager`);
  const firstCell = name => page.locator(`#${name}-table tbody tr`).first().locator("td").first();

  it("pages through every receipt with the true count, newest first", async () => {
    await go(page, "receipts");
    await pager("receipt").getByText(`Showing 1–25 of ${RECEIPTS}`).waitFor();
    assert.equal(await firstCell("receipt").innerText(), "CHM-2025-0120");
    for (let i = 0; i < 4; i++) await pager("receipt").getByRole("button", { name: "Next page" }).click();
    await pager("receipt").getByText(`Showing 101–120 of ${RECEIPTS}`).waitFor();
    assert.equal(await page.locator("#receipt-table tbody tr").count(), 20);
    assert.equal(await page.locator("#receipt-table tbody tr").last().locator("td").first().innerText(), "CHM-2025-0001");
    assert.equal(await pager("receipt").getByRole("button", { name: "Next page" }).isDisabled(), true);
  });

  it("searches the whole receipt book, not just the latest page", async () => {
    await page.locator("#receipt-search").fill("qkx0000007");
    // The last page already holds CHM-2025-0007, so wait for the count, not the row.
    await pager("receipt").getByText("1 shown").waitFor();
    assert.equal(await page.locator("#receipt-table tbody tr").count(), 1);
    assert.equal(await firstCell("receipt").innerText(), "CHM-2025-0007");
    await page.locator("#receipt-search").fill("no such code");
    await page.locator("#receipt-table td.empty", { hasText: "No match for \u201cno such code\u201d." }).waitFor();
    await page.locator("#receipt-search").fill("");
    await pager("receipt").getByText(`Showing 1–25 of ${RECEIPTS}`).waitFor();
  });

  it("jumps to the last, the first or a typed page of the receipt book", async () => {
    const receiptPager = pager("receipt");
    assert.match(await receiptPager.innerText(), /Page\s*of 5/);
    await receiptPager.getByRole("button", { name: "Last page" }).click();
    await receiptPager.getByText(`Showing 101–120 of ${RECEIPTS}`).waitFor();
    assert.equal(await receiptPager.getByRole("button", { name: "Last page" }).isDisabled(), true);
    await receiptPager.getByRole("button", { name: "First page" }).click();
    await receiptPager.getByText(`Showing 1–25 of ${RECEIPTS}`).waitFor();
    const pageNo = receiptPager.getByLabel("Page", { exact: true });
    await pageNo.fill("3");
    await pageNo.press("Enter");
    await receiptPager.getByText(`Showing 51–75 of ${RECEIPTS}`).waitFor();
    assert.equal(await firstCell("receipt").innerText(), "CHM-2025-0070");
    assert.equal(await receiptPager.getByLabel("Page", { exact: true }).inputValue(), "3");
    // A page past the end opens the last one; what is not a page number changes nothing.
    await receiptPager.getByLabel("Page", { exact: true }).fill("999");
    await receiptPager.getByLabel("Page", { exact: true }).press("Enter");
    await receiptPager.getByText(`Showing 101–120 of ${RECEIPTS}`).waitFor();
    await receiptPager.getByLabel("Page", { exact: true }).fill("two");
    await receiptPager.getByLabel("Page", { exact: true }).press("Enter");
    assert.equal(await receiptPager.getByLabel("Page", { exact: true }).inputValue(), "5");
    await receiptPager.getByRole("button", { name: "First page" }).click();
    await receiptPager.getByText(`Showing 1–25 of ${RECEIPTS}`).waitFor();
  });

  it("narrows the whole receipt book to one member found by name, number or phone", async () => {
    const book = page.locator("#receipt-lookup").locator("xpath=..");
    for (const [typed, name] of [["Mutua", "Mutua Kilonzo"], ["LR001", "Achieng Odhiambo"], ["0711 000 002", "Mutua Kilonzo"]]) {
      await pickMember(book, "Receipts of one member", typed, name);
      await pager("receipt").getByText(`Showing 1–25 of ${RECEIPTS / 2}`).waitFor();
      const members = await page.locator("#receipt-table tbody tr td:nth-child(3)").allInnerTexts();
      assert.ok(members.every(m => m.startsWith(name)), `${typed}: ${members.join(", ")}`);
    }
    await screenshot(page, "receipt-book-member-desktop");
    await book.getByRole("combobox", { name: "Receipts of one member", exact: true }).fill("");
    await pager("receipt").getByText(`Showing 1–25 of ${RECEIPTS}`).waitFor();
  });

  it("finds an old receipt by its number in any letter case, or by its M-Pesa code", async () => {
    const find = async typed => {
      await page.locator("#receipt-lookup-no").fill(typed);
      await page.getByRole("button", { name: "Find receipt" }).click();
    };
    await find("chm-2025-0003");
    await page.locator("#receipt-doc").getByText("CHM-2025-0003").first().waitFor();
    await find("qkx0000042");
    await page.locator("#receipt-doc").getByText("CHM-2025-0042").first().waitFor();
    await find("CHM-1999-0001");
    await page.locator("#receipt-lookup .form-msg", { hasText: "Receipt not found." }).waitFor();
  });

  it("counts a new receipt at once and shows it first", async () => {
    await pickMember(page.locator("#receipt-form"), "Chama Member", "Achieng");
    await page.locator("#r-mode").selectOption("Cash");
    await page.locator("#r-sh").fill("500");
    await page.getByRole("button", { name: "Post receipt" }).click();
    await pager("receipt").getByText(`Showing 1–25 of ${RECEIPTS + 1}`).waitFor();
    assert.match(await firstCell("receipt").innerText(), /^CHM-2026-/);
  });

  it("pages the whole loan book and narrows it by status and borrower", async () => {
    await go(page, "loans");
    await pager("loan").getByText(`Showing 1–20 of ${LOANS}`).waitFor();
    assert.equal(await firstCell("loan").innerText(), "LN-2025-0090");
    await page.locator("#loan-status").selectOption("ACTIVE");
    await page.locator("#loan-table td.empty").waitFor();
    await page.locator("#loan-status").selectOption("CLEARED");
    await page.locator("#loan-search").fill("Mutua");
    await pager("loan").getByText(`Showing 1–20 of ${LOANS / 2}`).waitFor();
  });

  it("pages the whole meeting register", async () => {
    await go(page, "meetings");
    await pager("meeting").getByText(`Showing 1–25 of ${ENTRIES}`).waitFor();
    await page.locator("#meeting-search").fill("entry 1");
    // "entry 1", "entry 10"…"entry 19", "entry 100"…"entry 150"
    await pager("meeting").getByText("Showing 1–25 of 62").waitFor();
    await screenshot(page, "long-registers-meetings-desktop");
  });

  it("shows the receipt book on a phone", async () => {
    const phone = await openPage(session.browser, session.ledger.url, PHONE);
    await go(phone, "receipts");
    await phone.locator("#receipt-table .pager").getByText(`Showing 1–25 of ${RECEIPTS + 1}`).waitFor();
    await screenshot(phone, "long-registers-receipts-phone");
    await go(page, "receipts");
    await screenshot(page, "long-registers-receipts-desktop");
    assert.deepEqual([...page.scriptErrors, ...phone.scriptErrors], []);
  });
});
